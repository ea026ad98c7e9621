#pragma once
// Installing the snapshot utility as a resident: the banner, the checks, the
// pop-up on Ctrl + Right Shift + C, and going resident. Its messages go to
// `out`, one line each; every failure plays the falling tune first. The
// speaker unit has been calibrated; the resident keeps it for its signals.

#include <cstdio>

#include "platform/graphics/graphics.h"
#include "platform/resident/resident_manager.h"
#include "platform/sound/speaker_unit.h"
#include "snapshot/capture.h"

namespace vexo::snapshot {

inline constexpr int kInstalledExitCode = 0;
inline constexpr int kNotInstalledExitCode = 1;

// Runs the installation; gives the exit code. In the daemon it does not
// return (the resident serves until it is stopped, then exits).
int InstallSnapshot(platform::ResidentManager& manager, platform::Graphics& graphics,
                    platform::SpeakerUnit& speaker, std::FILE* out);

}  // namespace vexo::snapshot
