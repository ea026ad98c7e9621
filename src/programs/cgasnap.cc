// cgasnap: the resident CGA snapshot utility.
//   cgasnap                      install the resident (Ctrl + Right Shift + C)
//   cgasnap --snap               capture the suite program that last had the keyboard
//   cgasnap --stop               end the resident
//   cgasnap --png FILE [OUT.png] [--mode 4|5|6]   a snapshot as a PNG
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/in_place_file.h"
#include "platform/resident/hot_keys.h"
#include "platform/resident/resident_client.h"
#include "platform/resident/resident_manager.h"
#include "platform/sound/millisecond_clock.h"
#include "platform/sound/sdl_speaker.h"
#include "platform/sound/speaker_unit.h"
#include "platform/unique_fd.h"
#include "snapshot/install.h"
#include "snapshot/snapshot_png.h"
#include "support/version.h"
#include "support/visible_text.h"

namespace {

using namespace vexo;
using namespace vexo::platform;

constexpr int kUsageExitCode = 2;
constexpr int kSnapReplyMs = 10000;
constexpr int kStopWaitMs = 3000;

const char kUsage[] =
    "Usage: cgasnap              install the snapshot resident (Ctrl + Right Shift + C)\n"
    "       cgasnap --snap       capture the screen of the suite program that last had the "
    "keyboard\n"
    "       cgasnap --stop       end the resident\n"
    "       cgasnap --png FILE [OUT.png] [--mode 4|5|6]\n"
    "                            a snapshot as a PNG (mode 6, two colours, unless told)\n";

// Every message is made safe to show: file names and arguments come from
// outside and may hold control bytes.
int Fail(const std::string& why) {
  std::fprintf(stderr, "cgasnap: %s\n", VisibleText(why).c_str());
  return 1;
}

std::optional<std::string> Directory() {
  std::string error;
  auto dir = ResidentDirectory(&error);
  if (!dir) Fail("no place for the resident's socket: " + error);
  return dir;
}

int Snap() {
  auto dir = Directory();
  if (!dir) return 1;
  CallOutcome o =
      CallResident(*dir, kSnapshotIdent, ResidentCall{RequestKind::kSnap, {}, false, kSnapReplyMs});
  if (o.result == CallResult::kNotResident) return Fail("the snapshot resident is not loaded");
  if (o.result != CallResult::kAnswered) return Fail(o.error);
  switch (o.reply) {
    case ReplyCode::kDone: return 0;
    case ReplyCode::kNoProgram: return Fail("no program of the suite has the keyboard");
    case ReplyCode::kNotGraphics:
      return Fail("the program in front shows text, not CGA graphics: nothing was saved");
    case ReplyCode::kNotSaved:
      return Fail("the snapshot could not be written (is the disk full?): nothing was saved");
    default: return Fail("the resident refused the request");
  }
}

int StopResident() {
  auto dir = Directory();
  if (!dir) return 1;
  CallOutcome o =
      CallResident(*dir, kSnapshotIdent, ResidentCall{RequestKind::kStop, {}, false, kSnapReplyMs});
  if (o.result == CallResult::kNotResident) return Fail("the snapshot resident is not loaded");
  if (o.result != CallResult::kAnswered || o.reply != ReplyCode::kStopping) return Fail(o.error);
  // Back only once the resident has gone, so that a new one can be installed at once.
  std::string lock = *dir + "/vexo-" + std::string(kSnapshotIdent) + ".lock";
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
  while (std::chrono::steady_clock::now() < until) {
    UniqueFd fd(::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Fail("the resident did not end");
}

int ToPng(const std::vector<std::string>& args) {
  std::string in, out;
  int mode = bios_mode::kCga640;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--mode") {
      if (i + 1 >= args.size()) return Fail("--mode needs 4, 5 or 6");
      const std::string& m = args[++i];
      mode = m == "4" ? 4 : m == "5" ? 5 : m == "6" ? 6 : 0;
      if (mode == 0) return Fail("--mode needs 4, 5 or 6, not " + m);
    } else if (in.empty()) {
      in = args[i];
    } else if (out.empty()) {
      out = args[i];
    } else {
      std::fputs(kUsage, stderr);
      return kUsageExitCode;
    }
  }
  if (in.empty()) {
    std::fputs(kUsage, stderr);
    return kUsageExitCode;
  }
  if (out.empty()) out = in + ".png";
  // A PNG beyond the file size limit is reported and removed, not cut short.
  IgnoreFileSizeSignal();
  std::string error;
  if (!snapshot::SnapshotToPng(in, out, static_cast<std::uint8_t>(mode), &error))
    return Fail(error);
  return 0;
}

int Install() {
  // The speaker unit's start-up comes first, as the unit's initialisation.
  // The sound device is opened at the first tone: in the daemon, at its
  // first signal.
  SdlSpeaker speaker;
  SteadyMillisecondClock clock;
  SpeakerUnit unit(speaker, clock);
  unit.CalibrateDelay();
  auto dir = Directory();
  if (!dir) {
    unit.PlayDownSound();
    std::puts("Unable to install.");
    return snapshot::kNotInstalledExitCode;
  }
  ResidentManager manager(*dir);
  Graphics graphics;
  return snapshot::InstallSnapshot(manager, graphics, unit, stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Install();
  const std::string& a = args[0];
  if (a == "--version") {
    std::printf("cgasnap %s\n", vexo::kSuiteVersion);
    return 0;
  }
  if (a == "--help" || a == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (a == "--snap" && args.size() == 1) return Snap();
  if (a == "--stop" && args.size() == 1) return StopResident();
  if (a == "--png") return ToPng(args);
  std::fprintf(stderr, "cgasnap: unknown argument %s\n%s", VisibleText(a).c_str(), kUsage);
  return kUsageExitCode;
}
