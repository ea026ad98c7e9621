#pragma once
// The snapshot utility's signals on the speaker: the rising tune before a
// capture, the falling one for a failure, the arcade run for a screen that is
// not a CGA graphics screen. The waits go through `wait`, so that tests run
// them on a virtual clock. Every tune leaves the speaker off.

#include <functional>

#include "platform/sound/speaker.h"

namespace vexo::snapshot {

using WaitMs = std::function<void(int ms)>;

struct Tunes {
  platform::Speaker& speaker;
  WaitMs wait;

  // Eleven notes of 50 ms rising from 400 to 2400 Hz in steps of 200.
  void PlayUpSound();
  // The same notes falling.
  void PlayDownSound();
  // Five runs of 100 Hz for 100 ms, then 1000 to 2000 Hz in steps of 100,
  // 10 ms each; the speaker stays on between the notes.
  void PlayArcadeSound();
};

}  // namespace vexo::snapshot
