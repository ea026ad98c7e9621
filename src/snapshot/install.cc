#include "snapshot/install.h"

#include <memory>
#include <new>

#include "platform/resident/hot_keys.h"

namespace vexo::snapshot {
namespace {

struct Stop {
  platform::SpeakerUnit& speaker;
  std::FILE* out;
  int operator()(const char* message) const {
    speaker.PlayDownSound();
    std::fprintf(out, "%s\n", message);
    std::fflush(out);
    return kNotInstalledExitCode;
  }
};

}  // namespace

int InstallSnapshot(platform::ResidentManager& manager, platform::Graphics& graphics,
                    platform::SpeakerUnit& speaker, std::FILE* out) {
  using namespace platform;
  Stop stop{speaker, out};
  // The text screen of the start needs no remembering here: starting the
  // graphics library below opens no window, so the terminal never leaves it.

  // The capture buffer is taken once and kept for the resident's life.
  std::unique_ptr<SnapshotCapture> capture(new (std::nothrow) SnapshotCapture(graphics, speaker));
  if (!capture || !capture->HasBuffer()) return stop("Memory Allocation Error for buffer.");

  if (graphics.RegisterDriver(EgaVgaDriver()) < 0 || graphics.RegisterDriver(CgaDriver()) < 0) {
    return stop("Register BGI Driver Error. ");
  }
  int driver = kCgaDriverNumber, mode = kCgaHiMode;
  graphics.InitGraph(driver, mode, "");
  if (graphics.GraphResult() != graph_error::kOk) return stop("Graphics Error Occurred.");

  std::fprintf(out, "CGA Pelkor Graphics SnapShot Utility Program V1.00\n");
  std::fprintf(out, "Only use for CGA Graphics.\n\n");
  std::fflush(out);

  // The SideKick desk accessory does not exist on this system: the manager's
  // test finds nothing, and the message can never come.
  if (manager.SideKickResident()) return stop("Can't be loaded after SideKick!");
  if (manager.IsResident(kSnapshotIdent)) return stop("Program already loaded. Aborting...");
  if (!manager.Register(kSnapshotIdent)) return stop("Unable to install.");
  SnapshotCapture* popUp = capture.get();
  if (!manager.DefinePopUp(kSnapshotHotKey,
                           [popUp](const PopUpRequest& r) { return popUp->CaptureScreen(r); })) {
    return stop("Unable to install.");
  }
  std::fprintf(out, "Program loaded. Press Ctrl-RightShift-C to activate.\n");
  std::fflush(out);
  manager.PopUpsOn();
  // Ctrl-Break: the daemon leaves the terminal's session, so no interrupt key
  // reaches it; there is no handler of ours to undo.
  if (!manager.StayResident()) return stop("Unable to install.");
  return kInstalledExitCode;
}

}  // namespace vexo::snapshot
