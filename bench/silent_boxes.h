#pragma once
// Boxes that show nothing, for the benchmarks: they never meet a failure, and
// a message is only counted. A file is opened without any reason box.

#include <string_view>

#include "boxes/boxes.h"
#include "platform/dos/text_file.h"
#include "support/str255.h"

namespace vexo::bench {

class SilentBoxes final : public Boxes {
 public:
  void ShowMessage(bool, std::string_view, std::string_view) override { ++messages; }
  void WaitForAnyKey() override {}
  void ShowPleaseWait() override {}
  void HidePleaseWait() override {}
  bool PromptForText(std::string_view, int, int, Str255&) override { return false; }
  platform::DosError OpenTextFile(platform::TextFile& file, std::string_view name) override {
    return file.Open(name);
  }
  void CloseAllWindows() override {}
  int messages = 0;
};

}  // namespace vexo::bench
