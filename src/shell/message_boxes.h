#pragma once
// MessageBoxes: the boxes of boxes/boxes.h drawn with the window kit.
//
// Call order: construct once at start-up; for each document, SetMessageWindow
// with the window that OpenMainScreen made (nullptr before the first one and
// whenever it could not be made: messages then go into the current window).
// SetCommandReader hands in the viewer's ReadCommand, which WaitForAnyKey
// uses; until then a key or mouse button is read directly.

#include <functional>
#include <string>
#include <string_view>

#include "boxes/boxes.h"
#include "kit/window_kit.h"
#include "platform/input/keys.h"

namespace vexo {

// Geometry and colours of the boxes, kept in one place.
namespace box_layout {
inline constexpr std::uint8_t kMessageText = 0x4E;    // yellow on red
inline constexpr std::uint8_t kMessageFrame = 0x4F;   // white on red
inline constexpr std::uint8_t kMessageHeader = 0x4B;  // light cyan on red
inline constexpr std::string_view kMessageHeaderText = " -*- Message -*- ";
inline constexpr int kMessageLeft = 2, kMessageTop = 2, kMessageRight = 65, kMessageBottom = 10;
inline constexpr int kPleaseWaitLeft = 5, kPleaseWaitTop = 5, kPleaseWaitRight = 20,
                     kPleaseWaitBottom = 7;
inline constexpr std::uint8_t kPromptFrame = 0x5F;    // white on magenta
inline constexpr std::uint8_t kPromptHeader = 0x5E;   // yellow on magenta
inline constexpr std::uint8_t kPromptControl = 0x5B;  // light cyan on magenta
inline constexpr int kPromptLeft = 10, kPromptRight = 62, kPromptFieldColumn = 11,
                     kPromptFieldWidth = 51;
}  // namespace box_layout

namespace box_text {
inline constexpr std::string_view kPressAnyKey = "Press any key to continue";
inline constexpr std::string_view kAborting = " Program is aborting.";
inline constexpr std::string_view kPleaseWait = "Please Wait...";
}  // namespace box_text

// `text` cut to `width` characters. A text that quotes something keeps the
// words around the quotation, and the quoted text loses its end:
// "Search string "SOME LONG TE..." was not found.". A text that names a path
// (a word with a "/" or "\\") loses the middle of that path rather than its
// end, so that the file name stays: "/home/.../docs/guide.doc". Other texts
// are cut at the end.
std::string FitToWidth(std::string_view text, std::size_t width);

// The one line on the standard error that tells why the program ends:
// "vexo: " and the box's lines, in UTF-8.
std::string ReasonLine(std::string_view line1, std::string_view line2);

class MessageBoxes final : public Boxes {
 public:
  using CommandReader = std::function<platform::KeyCode()>;

  explicit MessageBoxes(platform::WindowKit& kit);

  // The layout of messageWindow, for OpenMainScreen to make it.
  static platform::WindowLayout MessageWindowLayout();
  void SetMessageWindow(platform::KitWindow* window) { messageWindow_ = window; }
  platform::KitWindow* messageWindow() const { return messageWindow_; }
  void SetCommandReader(CommandReader reader) { readCommand_ = std::move(reader); }

  void ShowMessage(bool fatal, std::string_view line1, std::string_view line2) override;
  void WaitForAnyKey() override;
  void ShowPleaseWait() override;
  void HidePleaseWait() override;
  bool PromptForText(std::string_view prompt, int row, int maxLength, Str255& text) override;
  platform::DosError OpenTextFile(platform::TextFile& file, std::string_view name) override;
  void CloseAllWindows() override;

 private:
  platform::KeyCode ReadCommand();
  void WriteMessageLine(int row, std::string_view text, std::uint8_t attr);
  void ClearMessageRows(bool fatal);
  void RestoreCells(const platform::TextScreen& saved);

  platform::WindowKit& kit_;
  platform::KitWindow* messageWindow_ = nullptr;
  platform::SavedRect* pleaseWait_ = nullptr;
  CommandReader readCommand_;
};

}  // namespace vexo
