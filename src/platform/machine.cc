#include "platform/machine.h"

#include <algorithm>

namespace vexo::platform {
namespace {

// The pointer is simply shown or hidden: the program hides it around its
// drawing in nested pairs and also hides it outright when a document closes,
// so a counter that Hides could drive below "hidden" would keep the pointer
// away after the next Show. The pointer is drawn over a copy of the screen at
// each Flush, so drawing while it shows never disturbs the screen.
constexpr int kPointerShown = 1;
constexpr int kPointerFloor = 0;

std::uint16_t ButtonCode(MouseButton b) {
  switch (b) {
    case MouseButton::kRight: return kMouseRightCode;
    case MouseButton::kBoth: return kMouseBothCode;
    case MouseButton::kLeft:
    case MouseButton::kNone: break;
  }
  return kMouseLeftCode;
}

}  // namespace

Machine::Machine(Console& console) : console_(console) {}

TextScreen Machine::Composed() const {
  TextScreen shown = screen_;
  if (PointerDrawn()) {
    Cell& c = shown.at(mouseCol_, mouseRow_);
    auto word = static_cast<std::uint16_t>(c.attr << 8 | c.ch);
    word = static_cast<std::uint16_t>((word & screenMask_) ^ cursorMask_);
    c.ch = static_cast<std::uint8_t>(word & 0xFF);
    c.attr = static_cast<std::uint8_t>(word >> 8);
  }
  return shown;
}

// The pointer is drawn where the mouse is; until the device has told where
// that is, there is nothing to draw (a pointer parked on the top-left corner
// would only cover the frame).
bool Machine::PointerDrawn() const {
  return MouseVisible() && MousePresent() && mouseKnown_ && !console_.ShowsOwnPointer() &&
         TextScreen::Contains(mouseCol_, mouseRow_);
}

void Machine::Flush() {
  if (PointerDrawn()) {
    console_.Present(Composed());
  } else {
    console_.Present(screen_);
  }
}

void Machine::Pause(int ms) {
  Flush();
  console_.SleepMs(ms);
}

bool Machine::PauseUnlessInput(int ms) {
  Flush();
  const std::uint64_t until = console_.NowMs() + static_cast<std::uint64_t>(std::max(ms, 0));
  for (;;) {
    if (!typeAhead_.empty()) return true;
    const std::uint64_t now = console_.NowMs();
    if (now >= until) return false;
    if (!Pump(static_cast<int>(until - now))) return !typeAhead_.empty();
  }
}

void Machine::Absorb(const InputEvent& e) {
  using K = InputEvent::Kind;
  if (e.kind != K::kFocusIn) shift_ = e.shift;
  if (hook_ != nullptr && e.kind != K::kKey) hook_->SeeEvent(e);
  switch (e.kind) {
    case K::kKey:
      if (hook_ != nullptr && hook_->TakeKey(e.key, e.shift)) break;
      typeAhead_.push_back(Pending{false, e.key, MouseButton::kNone, 0, 0});
      break;
    case K::kMousePress:
      mouseCol_ = e.col;
      mouseRow_ = e.row;
      mouseKnown_ = true;
      typeAhead_.push_back(Pending{true, KeyWord{}, e.button, e.col, e.row});
      break;
    case K::kMouseMove:
      mouseCol_ = e.col;
      mouseRow_ = e.row;
      mouseKnown_ = true;
      break;
    case K::kWheel:
      mouseCol_ = e.col;
      mouseRow_ = e.row;
      mouseKnown_ = true;
      if (wheelWanted_) {
        typeAhead_.push_back(Pending{true, KeyWord{}, MouseButton::kNone, e.col, e.row, e.wheel});
      }
      break;
    case K::kMouseRelease:
    case K::kShift:
    case K::kFocusIn: break;
  }
}

bool Machine::Pump(int timeoutMs) {
  std::optional<InputEvent> e = console_.WaitEvent(timeoutMs);
  if (!e) return false;
  Absorb(*e);
  return true;
}

// Mouse presses waiting ahead of a keyboard word are not keys: the BIOS
// keyboard never sees them.
static void DropLeadingPresses(auto& typeAhead) {
  while (!typeAhead.empty() && typeAhead.front().isMouse) typeAhead.pop_front();
}

bool Machine::KeyPressed() {
  Flush();
  for (;;) {
    DropLeadingPresses(typeAhead_);
    if (!typeAhead_.empty()) return true;
    if (!Pump(0)) return false;
  }
}

KeyWord Machine::ReadKey() {
  Flush();
  for (;;) {
    DropLeadingPresses(typeAhead_);
    if (!typeAhead_.empty()) {
      KeyWord k = typeAhead_.front().key;
      typeAhead_.pop_front();
      return k;
    }
    Pump(-1);
    Flush();
  }
}

ShiftState Machine::Shift() const { return shift_; }

void Machine::ShowMouse() {
  if (pointerLevel_ < kPointerShown) ++pointerLevel_;
}

void Machine::HideMouse() {
  if (pointerLevel_ > kPointerFloor) --pointerLevel_;
}

void Machine::SetTextPointer(std::uint16_t screenMask, std::uint16_t cursorMask) {
  screenMask_ = screenMask;
  cursorMask_ = cursorMask;
}

std::uint16_t Machine::ReadKeyOrButton() {
  Flush();
  for (;;) {
    if (!typeAhead_.empty()) {
      Pending p = typeAhead_.front();
      typeAhead_.pop_front();
      if (!p.isMouse) return p.key.word();
      if (p.wheel != 0 && !wheelWanted_) continue;  // asked for while wanted, no longer
      mouseCol_ = p.col;
      mouseRow_ = p.row;
      if (p.wheel != 0) return p.wheel < 0 ? kWheelUpCode : kWheelDownCode;
      return ButtonCode(p.button);
    }
    Pump(-1);
    // The pointer follows the mouse while the program waits.
    Flush();
  }
}

void Machine::MoveMouse(int col, int row) {
  if (!MousePresent() || !TextScreen::Contains(col, row)) return;
  mouseCol_ = col;
  mouseRow_ = row;
  mouseKnown_ = true;
}

}  // namespace vexo::platform
