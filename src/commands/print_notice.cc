#include "commands/print_notice.h"

#include "platform/input/keys.h"
#include "platform/machine.h"

namespace vexo {

namespace {

namespace notice = printing_notice;

// How long each question waits for a key: long enough that the terminal is
// asked, short enough not to hold the job up.
constexpr int kKeyWaitMs = 1;

// The interior's width: each line is written padded to it.
constexpr std::size_t kInteriorWidth = notice::kRight - notice::kLeft - 1;

std::string Padded(std::string_view text) {
  std::string line(text);
  line.resize(kInteriorWidth, ' ');
  return line;
}

}  // namespace

void PrintingNotice::Show() {
  if (shown_) return;
  shown_ = true;
  saved_ = kit_.SaveRect(notice::kLeft, notice::kTop, notice::kRight, notice::kBottom);
  if (saved_ == nullptr) return;  // no room for the box: the job goes on unseen
  const platform::FrameChars frame = kit_.frameChars();
  kit_.SetFrameChars(platform::kDoubleFrameChars);
  kit_.DrawFrame(notice::kLeft, notice::kTop, notice::kRight, notice::kBottom, notice::kFrameAttr,
                 notice::kFrameAttr, "");
  kit_.SetFrameChars(frame);
  kit_.FastWrite(Padded(notice::kPrinting), notice::kTop + 1, notice::kLeft + 1,
                 notice::kFrameAttr);
  kit_.FastWrite(Padded(notice::kEscWithdraws), notice::kTop + 2, notice::kLeft + 1,
                 notice::kHintAttr);
}

bool PrintingNotice::Withdrawn() {
  Show();
  platform::Machine& machine = kit_.machine();
  // PauseUnlessInput sends the box to the device and asks it for input. Only
  // an Esc (or the right button) is taken: keys typed ahead wait for the
  // program, as the keyboard buffer keeps them.
  if (!machine.PauseUnlessInput(kKeyWaitMs)) return false;
  const std::optional<std::uint16_t> word = machine.PeekKeyOrButton();
  if (!word || (*word != platform::kMouseRightCode && (*word & 0xFF) != platform::keycode::kEsc)) {
    return false;
  }
  machine.ReadKeyOrButton();
  return true;
}

void PrintingNotice::Finished() {
  if (saved_ != nullptr) kit_.RestoreRect(saved_);
  saved_ = nullptr;
}

}  // namespace vexo
