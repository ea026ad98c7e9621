#include "commands/sound_effects.h"

namespace vexo {
namespace {

constexpr std::uint16_t kPipHz = 2000;
constexpr int kPipSteps = 80;
constexpr int kPipStepMs = 1;

}  // namespace

void PlayPip(platform::Speaker& speaker, platform::Console& clock) {
  for (int i = 0; i < kPipSteps; ++i) {
    speaker.On(kPipHz);
    clock.SleepMs(kPipStepMs);
  }
  speaker.Off();
}

}  // namespace vexo
