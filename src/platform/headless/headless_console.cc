#include "platform/headless/headless_console.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vexo::platform {
namespace {

// Waiting this long on an empty script means the program is stuck waiting for
// input the test did not give.
constexpr std::uint64_t kIdleLimitMs = 60ull * 60 * 1000;
// So many polls of an empty script without the clock moving is a busy wait for
// input that will never come.
constexpr std::uint64_t kEmptyPollLimit = 1'000'000;

}  // namespace

void HeadlessConsole::PushText(std::string_view chars) {
  for (char c : chars) PushKey(CharKey(static_cast<std::uint8_t>(c)));
}

void HeadlessConsole::PushClick(MouseButton b, int col, int row) {
  Push(InputEvent::Click(b, col, row));
  InputEvent release;
  release.kind = InputEvent::Kind::kMouseRelease;
  release.col = col;
  release.row = row;
  Push(release);
}

void HeadlessConsole::Present(const TextScreen& screen) {
  shown_ = screen;
  ++presents_;
}

bool HeadlessConsole::IsMouseEvent(const InputEvent& e) {
  using K = InputEvent::Kind;
  return e.kind == K::kMousePress || e.kind == K::kMouseRelease || e.kind == K::kMouseMove;
}

std::optional<InputEvent> HeadlessConsole::WaitEvent(int timeoutMs) {
  if (focusRegained_) {
    focusRegained_ = false;
    InputEvent e;
    e.kind = InputEvent::Kind::kFocusIn;
    e.shift = shift_;
    return e;
  }
  while (!mouse_ && !script_.empty() && IsMouseEvent(script_.front())) script_.pop_front();
  if (!script_.empty()) {
    InputEvent e = script_.front();
    script_.pop_front();
    if (onEvent_) onEvent_(shown_);
    shift_ = e.shift;
    idleMs_ = 0;
    emptyPolls_ = 0;
    return e;
  }
  if (timeoutMs < 0) ScriptRanOut();
  if (timeoutMs == 0) {
    if (++emptyPolls_ > kEmptyPollLimit) ScriptRanOut();
  } else {
    emptyPolls_ = 0;
    now_ += static_cast<std::uint64_t>(timeoutMs);
    idleMs_ += static_cast<std::uint64_t>(timeoutMs);
  }
  if (idleMs_ > kIdleLimitMs) ScriptRanOut();
  return std::nullopt;
}

void HeadlessConsole::SleepMs(int ms) {
  if (ms <= 0) return;
  now_ += static_cast<std::uint64_t>(ms);
  emptyPolls_ = 0;
  // A program that sleeps between polls is still waiting for input.
  if (script_.empty()) idleMs_ += static_cast<std::uint64_t>(ms);
}

void HeadlessConsole::ScriptRanOut() const {
  std::string screen = shown_.ToString();
  std::fprintf(stderr,
               "headless console: the input script ran out while the program waited for input\n"
               "(virtual time %llu ms, %d screens presented). The screen last shown:\n%s",
               static_cast<unsigned long long>(now_), presents_, screen.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace vexo::platform
