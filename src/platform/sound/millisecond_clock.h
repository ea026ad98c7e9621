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
};

// The system's monotonic clock.
class SteadyMillisecondClock final : public MillisecondClock {
 public:
  std::uint64_t NowMs() override;
  void SleepMs(int ms) override;
};

}  // namespace vexo::platform
