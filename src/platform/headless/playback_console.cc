#include "platform/headless/playback_console.h"

#include "platform/input/keys.h"

namespace vexo::platform {
namespace {

// A program that polls for this long (virtual time), or this often, without
// waiting idle is waiting for input in a loop of its own: the next event is
// given to it there.
constexpr std::uint64_t kPollingDueMs = 10'000;
constexpr std::uint64_t kPollsDue = 100'000;

}  // namespace

std::optional<InputEvent> PlaybackConsole::Next() {
  InputEvent e = script_.front();
  script_.pop_front();
  shift_ = e.shift;
  idleMs_ = 0;
  polls_ = 0;
  return e;
}

void PlaybackConsole::Finish() {
  if (finished_) return;
  finished_ = true;
  if (done_) done_(shown_);
}

std::optional<InputEvent> PlaybackConsole::WaitEvent(int timeoutMs) {
  if (timeoutMs < 0) {
    if (!script_.empty()) return Next();
    Finish();
    // Once done, every further wait is answered with Esc, which backs out of
    // every box and window: a program whose done-handler returns still ends.
    return InputEvent::Key(keys::kEsc);
  }
  ++polls_;
  now_ += static_cast<std::uint64_t>(timeoutMs);
  idleMs_ += static_cast<std::uint64_t>(timeoutMs);
  if (idleMs_ < kPollingDueMs && polls_ < kPollsDue) return std::nullopt;
  if (!script_.empty()) return Next();
  Finish();
  return InputEvent::Key(keys::kEsc);
}

void PlaybackConsole::SleepMs(int ms) {
  if (ms <= 0) return;
  now_ += static_cast<std::uint64_t>(ms);
  idleMs_ += static_cast<std::uint64_t>(ms);
}

}  // namespace vexo::platform
