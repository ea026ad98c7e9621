#include "platform/sound/millisecond_clock.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace vexo::platform {

std::uint64_t SteadyMillisecondClock::NowMs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SteadyMillisecondClock::SleepMs(int ms) {
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace vexo::platform
