#pragma once
// PlaybackConsole: the Console of `vexo --render`. It plays a list of input
// events to the program one at a time, each only once the program has done
// everything the one before asked of it, and tells when the last one has been
// dealt with. Time is virtual: waiting and sleeping move a clock, nothing
// sleeps in real time.
//
// When an event is due: the program waits for input without a time limit (it
// is idle: windows drawn, animations done), or it has been polling without
// one for a long stretch of virtual time or polls. Done: the program waits
// idle and no event is left; `onDone` is then called once with the screen the
// program shows. The program never sees a mouse.
//
// Call order: construct, Push events, OnDone, run the program on it.

#include <cstdint>
#include <deque>
#include <functional>

#include "platform/console.h"

namespace vexo::platform {

class PlaybackConsole final : public Console {
 public:
  void Push(const InputEvent& e) { script_.push_back(e); }
  std::size_t Remaining() const { return script_.size(); }
  // Called once, when every event has been played and the program is idle.
  // It should end the program, by EndProgram (it is given the screen shown
  // then); the exception passes through the console's WaitEvent.
  void OnDone(std::function<void(const TextScreen& shown)> done) { done_ = std::move(done); }
  bool done() const { return finished_; }
  const TextScreen& Shown() const { return shown_; }

  // --- Console ---
  void Present(const TextScreen& screen) override { shown_ = screen; }
  std::optional<InputEvent> WaitEvent(int timeoutMs) override;
  ShiftState Shift() const override { return shift_; }
  bool HasMouse() const override { return false; }
  std::uint64_t NowMs() override { return now_; }
  void SleepMs(int ms) override;
  void Bell() override {}
  void SuspendForChild() override {}
  void ResumeAfterChild() override {}

 private:
  std::optional<InputEvent> Next();
  void Finish();

  std::deque<InputEvent> script_;
  std::function<void(const TextScreen&)> done_;
  TextScreen shown_;
  ShiftState shift_;
  bool finished_ = false;
  std::uint64_t now_ = 0;
  std::uint64_t idleMs_ = 0;  // virtual time polled or slept away since the last event
  std::uint64_t polls_ = 0;   // polls since the last event
};

}  // namespace vexo::platform
