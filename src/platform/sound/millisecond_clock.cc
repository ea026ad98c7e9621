/*
 * Reads the monotonic clock and sleeps, with the millisecond and microsecond methods sharing the
 * same two helpers.
 */
#include "platform/sound/millisecond_clock.h"

#include <cerrno>
#include <ctime>

namespace vexo::platform {

std::uint64_t MonotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

void SleepMicroseconds(std::uint64_t us) {
  if (us == 0) return;
  timespec left{static_cast<time_t>(us / 1'000'000u), static_cast<long>(us % 1'000'000u) * 1000L};
  // An interrupted nanosleep leaves the remaining time in `left`, so a signal does not restart the
  // full wait.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

std::uint64_t SteadyMillisecondClock::NowMs() { return MonotonicUs() / 1000; }

void SteadyMillisecondClock::SleepMs(int ms) {
  // A negative count would become a huge unsigned one in the cast.
  if (ms > 0) SleepMicroseconds(static_cast<std::uint64_t>(ms) * 1000);
}

std::uint64_t SteadyMillisecondClock::NowUs() { return MonotonicUs(); }

void SteadyMillisecondClock::SleepUs(std::uint64_t us) { SleepMicroseconds(us); }

}  // namespace vexo::platform
