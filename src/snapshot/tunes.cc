/*
 * Plays each tune synchronously, setting a tone and calling `wait` before the next change.
 */
#include "snapshot/tunes.h"

namespace vexo::snapshot {
namespace {
constexpr int kStepHz = 200;
constexpr int kNoteMs = 50;
}  // namespace

void Tunes::PlayUpSound() {
  for (int i = 2; i <= 12; ++i) {
    speaker.On(static_cast<std::uint16_t>(kStepHz * i));
    wait(kNoteMs);
    speaker.Off();
  }
}

void Tunes::PlayDownSound() {
  for (int i = 12; i >= 2; --i) {
    speaker.On(static_cast<std::uint16_t>(kStepHz * i));
    wait(kNoteMs);
    speaker.Off();
  }
}

void Tunes::PlayArcadeSound() {
  // A pass waits 100 + 11 * 10 = 210 ms, so all five take 1050 ms.
  for (int pass = 0; pass < 5; ++pass) {
    speaker.On(100);
    wait(100);
    for (int j = 10; j <= 20; ++j) {
      speaker.On(static_cast<std::uint16_t>(100 * j));
      wait(10);
    }
  }
  // Neither loop switches the speaker off, so without this the last 2000 Hz note would keep
  // sounding.
  speaker.Off();
}

}  // namespace vexo::snapshot
