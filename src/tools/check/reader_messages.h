#pragma once
// Boxes for the author tools, which run the program's own readers without a
// screen: every message the readers show is kept as a record, with the byte
// position the watched document file stood at when it was shown, for the
// tool to report at its line. Nothing waits and nothing is asked; files are
// opened as the reader opens them.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boxes/boxes.h"
#include "platform/dos/text_file.h"
#include "support/str255.h"

namespace vexo::check {

class ReaderMessages final : public Boxes {
 public:
  struct Message {
    std::int64_t position;  // of the watched file; 0 when none is watched
    bool fatal;
    std::string line1, line2;
  };

  // The file whose position each message records (nullptr: none).
  void Watch(const platform::TextFile* doc) { doc_ = doc; }
  std::vector<Message> TakeMessages() { return std::exchange(messages_, {}); }

  void ShowMessage(bool fatal, std::string_view line1, std::string_view line2) override {
    messages_.push_back({Here(), fatal, std::string(line1), std::string(line2)});
  }
  void WaitForAnyKey() override {}
  void ShowPleaseWait() override {}
  void HidePleaseWait() override {}
  bool PromptForText(std::string_view, int, int, Str255&) override { return false; }
  platform::DosError OpenTextFile(platform::TextFile& file, std::string_view name) override {
    return OpenAndReport(file, name);
  }
  void CloseAllWindows() override {}

 private:
  std::int64_t Here() const { return doc_ != nullptr ? doc_->Position() : 0; }

  const platform::TextFile* doc_ = nullptr;
  std::vector<Message> messages_;
};

}  // namespace vexo::check
