#pragma once
// RecordingBoxes: a Boxes for tests that draws nothing. It records every
// message, counts the busy box and the other calls, opens text files for real
// (recording the reason box of a failure as the program shows it), and answers
// prompts from a script. A fatal message is recorded and returns, so the code
// under test must cope with going on after it.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "boxes/boxes.h"

namespace vexo {

class RecordingBoxes final : public Boxes {
 public:
  struct Message {
    bool fatal = false;
    std::string line1;
    std::string line2;
    bool operator==(const Message&) const = default;
  };

  void ShowMessage(bool fatal, std::string_view line1, std::string_view line2) override;
  void WaitForAnyKey() override { ++anyKeyWaits; }
  void ShowPleaseWait() override;
  void HidePleaseWait() override;
  bool PromptForText(std::string_view prompt, int row, int maxLength, Str255& text) override;
  platform::DosError OpenTextFile(platform::TextFile& file, std::string_view name) override;
  void CloseAllWindows() override { ++windowsClosed; }

  // Messages shown with fatal set.
  int FatalCount() const;

  std::vector<Message> messages;
  int pleaseWaitShown = 0;
  int pleaseWaitHidden = 0;
  bool pleaseWaitNested = false;  // Show came while the box was up, or Hide while it was not
  int anyKeyWaits = 0;
  int windowsClosed = 0;
  std::vector<std::string> openedNames;  // every name OpenTextFile was asked for
  std::vector<std::string> prompts;      // every prompt text shown
  // The next PromptForText answers; an empty optional cancels. Without a
  // scripted answer the prompt is cancelled.
  std::vector<std::optional<std::string>> promptAnswers;

 private:
  bool pleaseWaitUp_ = false;
  std::size_t nextAnswer_ = 0;
};

inline void PrintTo(const RecordingBoxes::Message& m, std::ostream* os) {
  *os << (m.fatal ? "fatal" : "message") << " {\"" << m.line1 << "\", \"" << m.line2 << "\"}";
}

}  // namespace vexo
