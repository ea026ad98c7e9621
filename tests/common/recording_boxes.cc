/*
 * Keeps a log of the box calls for tests to examine and plays back scripted prompt answers in
 * order. The busy box is tracked by one flag, so an unpaired show or hide marks `pleaseWaitNested`
 * for good.
 */
#include "common/recording_boxes.h"

#include <algorithm>

#include "support/strings.h"

namespace vexo {

void RecordingBoxes::ShowMessage(bool fatal, std::string_view line1, std::string_view line2) {
  messages.push_back(Message{fatal, std::string(line1), std::string(line2)});
}

void RecordingBoxes::ShowPleaseWait() {
  if (pleaseWaitUp_) pleaseWaitNested = true;
  pleaseWaitUp_ = true;
  ++pleaseWaitShown;
}

void RecordingBoxes::HidePleaseWait() {
  if (!pleaseWaitUp_) pleaseWaitNested = true;
  pleaseWaitUp_ = false;
  ++pleaseWaitHidden;
}

bool RecordingBoxes::PromptForText(std::string_view prompt, int /*row*/, int maxLength,
                                   Str255& text) {
  prompts.emplace_back(prompt);
  if (nextAnswer_ >= promptAnswers.size()) return false;
  const std::optional<std::string>& answer = promptAnswers[nextAnswer_++];
  // A scripted cancel is used up like an answer, and `text` keeps its old value.
  if (!answer) return false;
  // Cut to maxLength first and trimmed after; a negative maxLength counts as 0.
  Str255 entry = Trimmed(std::string_view(*answer).substr(
      0, std::min<std::size_t>(answer->size(), static_cast<std::size_t>(std::max(maxLength, 0)))));
  text = entry;
  return true;
}

platform::DosError RecordingBoxes::OpenTextFile(platform::TextFile& file, std::string_view name) {
  openedNames.emplace_back(name);
  return OpenAndReport(file, name);
}

int RecordingBoxes::FatalCount() const {
  return static_cast<int>(
      std::count_if(messages.begin(), messages.end(), [](const Message& m) { return m.fatal; }));
}

}  // namespace vexo
