#pragma once
// MillisecondClock: a monotonic clock in whole milliseconds that can also be
// waited on. The console is one (its virtual clock under the headless console);
// a program without a console uses SteadyMillisecondClock.

#include <cstdint>

namespace vexo::platform {

class MillisecondClock {
 public:
  virtual ~MillisecondClock() = default;
  // Monotonic milliseconds.
  virtual std::uint64_t NowMs() = 0;
  // Waits `ms` milliseconds (nothing for 0 or less).
  virtual void SleepMs(int ms) = 0;
  // The same clock in microseconds, for waits that must keep their lengths to
  // well under a millisecond. A clock that counts whole milliseconds (the
  // virtual one) keeps these defaults.
  virtual std::uint64_t NowUs() { return NowMs() * 1000; }
  virtual void SleepUs(std::uint64_t us) { SleepMs(static_cast<int>((us + 999) / 1000)); }
};

// The system's monotonic clock.
class SteadyMillisecondClock final : public MillisecondClock {
 public:
  std::uint64_t NowMs() override;
  void SleepMs(int ms) override;
  std::uint64_t NowUs() override;
  void SleepUs(std::uint64_t us) override;
};

// The system's monotonic clock in microseconds, and a wait of `us` on it.
std::uint64_t MonotonicUs();
void SleepMicroseconds(std::uint64_t us);

}  // namespace vexo::platform
