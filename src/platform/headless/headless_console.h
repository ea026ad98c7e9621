#pragma once
// HeadlessConsole: the Console of the tests. Input comes from a script of
// events given in advance; what the program presents is recorded; time is a
// virtual clock that moves only when the program waits or sleeps.
//
// A program that waits for input after the script has run out would wait for
// ever on a real device. Here that is a broken test: the console prints what
// it last showed and aborts, so a test can never hang. That happens on a wait
// without limit, after more than an hour of virtual time spent waiting on an
// empty script, or after a very long run of polls that let no time pass.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace vexo::platform {

class HeadlessConsole final : public Console {
 public:
  HeadlessConsole() = default;

  // --- the script ---
  void Push(const InputEvent& e) { script_.push_back(e); }
  void PushKey(KeyWord k, ShiftState s = {}) { Push(InputEvent::Key(k, s)); }
  // Each byte as the key that types it alone.
  void PushText(std::string_view chars);
  // A press of `b` at (col, row) followed by the release.
  void PushClick(MouseButton b, int col, int row);
  // Whether the console has a mouse (it has one unless told otherwise). Without
  // one, scripted mouse events are skipped as they come due.
  void SetMouse(bool present) { mouse_ = present; }
  std::size_t Remaining() const { return script_.size(); }
  // Called with the screen shown at the moment each scripted event is taken:
  // what the user saw when pressing that key.
  void OnEvent(std::function<void(const TextScreen& shown)> observer) {
    onEvent_ = std::move(observer);
  }

  // --- what was presented ---
  // The screen last presented (a blank screen before the first Present).
  const TextScreen& Shown() const { return shown_; }
  int PresentCount() const { return presents_; }
  int BellCount() const { return bells_; }
  int SuspendCount() const { return suspends_; }
  int ResumeCount() const { return resumes_; }
  // Every line WaitAfterChild was given, in order.
  const std::vector<std::string>& AfterChildLines() const { return afterChild_; }

  // --- Console ---
  void Present(const TextScreen& screen) override;
  std::optional<InputEvent> WaitEvent(int timeoutMs) override;
  ShiftState Shift() const override { return shift_; }
  bool HasMouse() const override { return mouse_; }
  std::uint64_t NowMs() override { return now_; }
  void SleepMs(int ms) override;
  void Bell() override { ++bells_; }
  void SuspendForChild() override { ++suspends_; }
  // As the terminal does: the program's next event is a kFocusIn.
  void ResumeAfterChild() override {
    ++resumes_;
    focusRegained_ = true;
  }
  void WaitAfterChild(std::string_view line) override { afterChild_.emplace_back(line); }

 private:
  static bool IsMouseEvent(const InputEvent& e);
  [[noreturn]] void ScriptRanOut() const;

  std::deque<InputEvent> script_;
  std::function<void(const TextScreen&)> onEvent_;
  TextScreen shown_;
  ShiftState shift_;
  bool mouse_ = true;
  bool focusRegained_ = false;
  std::uint64_t now_ = 0;
  std::uint64_t idleMs_ = 0;      // virtual time spent with an empty script since the last event
  std::uint64_t emptyPolls_ = 0;  // polls of an empty script in a row that let no time pass
  int presents_ = 0, bells_ = 0, suspends_ = 0, resumes_ = 0;
  std::vector<std::string> afterChild_;
};

}  // namespace vexo::platform
