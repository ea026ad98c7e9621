#pragma once
// Boxes: the message, prompt and busy boxes through which every subsystem of
// vexo reports problems, asks for a line of text and shows that it is busy.
// MessageBoxes (shell/message_boxes.h) draws them with the window kit; tests
// of other subsystems may use a recording implementation instead.

#include <cstdint>
#include <string_view>

#include "platform/dos/text_file.h"
#include "support/str255.h"

namespace vexo {

class Boxes {
 public:
  virtual ~Boxes() = default;

  // The two-line message box. Waits for a key.
  // A `fatal` message says that going on is pointless. The caller stops its
  // work and returns; it must not count on the call not returning. The
  // program's boxes (MessageBoxes) close every window after the key and end
  // the program with exit code 9 through EndProgram, which unwinds out of the
  // call; the checker's and the tests' implementations record the message
  // and return.
  virtual void ShowMessage(bool fatal, std::string_view line1, std::string_view line2) = 0;
  // "Press any key to continue" on the last interior row of the current
  // window, then one command read and dropped.
  virtual void WaitForAnyKey() = 0;
  // The "Please Wait..." box around a slow job. The pair does not nest.
  virtual void ShowPleaseWait() = 0;
  virtual void HidePleaseWait() = 0;
  // The one-line entry box. True when the entry was accepted; `text` is then
  // the entry without leading and trailing blanks. Cancelled: `text` stays.
  virtual bool PromptForText(std::string_view prompt, int row, int maxLength, Str255& text) = 0;
  // Opens `name` for reading from its start. Gives kNone when it opened;
  // otherwise the reason, which the reason box has shown.
  virtual platform::DosError OpenTextFile(platform::TextFile& file, std::string_view name) = 0;
  // Erases and disposes of every kit window, clears the screen, hides the pointer.
  virtual void CloseAllWindows() = 0;

  // The reason box for a file `name` that could not be opened with `error`
  // (not kNone).
  void ReportOpenFailure(std::string_view name, platform::DosError error);

 protected:
  // What every OpenTextFile does: open, and on failure the reason box.
  platform::DosError OpenAndReport(platform::TextFile& file, std::string_view name);
};

// The reason lines OpenTextFile shows for a DOS error: line 1 is the file name
// unless the table says otherwise.
struct OpenFailureText {
  std::string_view line1;  // empty: the file name
  std::string_view line2;
};
OpenFailureText OpenFailureReason(platform::DosError error);

}  // namespace vexo
