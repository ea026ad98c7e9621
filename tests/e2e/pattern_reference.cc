// Writes the snapshot file that a capture of gpattern's screen must give,
// CGAIMAGE.REF in the current directory (which it uses for CGAIMAGE.001 on
// the way), for the snapshot end-to-end tests.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "pattern/pattern.h"
#include "platform/headless/headless_console.h"
#include "platform/sound/speaker.h"
#include "platform/sound/speaker_unit.h"
#include "platform/unique_fd.h"
#include "snapshot/capture.h"

int main() {
  using namespace vexo;
  platform::Graphics screen;
  screen.RegisterDriver(platform::CgaDriver());
  int driver = platform::kCgaDriverNumber, mode = platform::kCgaHiMode;
  screen.InitGraph(driver, mode, "");
  pattern::DrawPattern(screen, mode);

  platform::Graphics library;
  library.RegisterDriver(platform::CgaDriver());
  library.InitGraph(driver, mode, "");
  platform::SilentSpeaker speaker;
  platform::HeadlessConsole clock;  // the tunes take no real time
  platform::SpeakerUnit unit(speaker, clock);
  snapshot::SnapshotCapture capture(library, unit);
  platform::UniqueFd dir(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  capture.CaptureScreen(platform::PopUpRequest{screen.State(), dir.get()});
  return ::rename("CGAIMAGE.001", "CGAIMAGE.REF") == 0 ? 0 : 1;
}
