#pragma once
// PrintingNotice: the "Printing..." box while a print job is on its way to a
// destination that takes its time (a spooler that does not answer, a command
// that hangs, a busy device). Esc (or the right mouse button) withdraws the
// job; other keys typed meanwhile wait for the program, and an Esc typed
// behind them is theirs too.
//
// Call order: construct before Printer::Print and hand it over as the watch.
// The box shows at the first Withdrawn (a quick job never shows it) and goes
// at Finished; it leaves the screen, the cursor and the frame characters as
// they were.

#include "kit/window_kit.h"
#include "platform/printer/printer.h"

namespace vexo {

namespace printing_notice {
inline constexpr std::string_view kPrinting = "Printing...";
inline constexpr std::string_view kEscWithdraws = "Esc withdraws the job";
inline constexpr int kLeft = 5, kTop = 5, kRight = 27, kBottom = 8;
inline constexpr std::uint8_t kFrameAttr = 0x4F;  // white on red
inline constexpr std::uint8_t kHintAttr = 0x4E;   // yellow on red
}  // namespace printing_notice

class PrintingNotice final : public platform::PrintWatch {
 public:
  explicit PrintingNotice(platform::WindowKit& kit) : kit_(kit) {}
  ~PrintingNotice() override { Finished(); }
  PrintingNotice(const PrintingNotice&) = delete;
  PrintingNotice& operator=(const PrintingNotice&) = delete;

  bool Withdrawn() override;
  void Finished() override;

 private:
  void Show();

  platform::WindowKit& kit_;
  platform::SavedRect* saved_ = nullptr;
  bool shown_ = false;
};

}  // namespace vexo
