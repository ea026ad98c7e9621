#pragma once
// Sound effects on the speaker. The waits between tones run on the console's
// clock (SleepMs), so that under the headless console they take virtual time.
//
// Every effect leaves the speaker off when it returns.

#include "platform/console.h"
#include "platform/sound/speaker.h"

namespace vexo {

// The short confirmation pip: a 2000 Hz tone held for about 80 milliseconds
// (80 times: tone, wait 1 ms), then silence.
void PlayPip(platform::Speaker& speaker, platform::Console& clock);

}  // namespace vexo
