#pragma once
// ResidentManager: lets a program stay resident as a per-user daemon and
// answer its hot key in whatever suite program has the keyboard.
//
// A resident is known by its identification: it holds the lock file
// vexo-<id>.lock (flock, so a killed resident leaves nothing that blocks the
// next one) and listens on the Unix socket vexo-<id>.sock, both in the
// resident directory (ResidentDirectory); the lock file holds the daemon's
// process id. It answers only peers of its own
// user (SO_PEERCRED); others are refused and logged on the standard error.
//
// Call order, as a program installs itself: IsResident, Register, DefinePopUp,
// PopUpsOn, StayResident. StayResident returns in the starting process once
// the daemon listens (true: end with the exit code now), or on failure
// (false); the daemon itself never returns from it. Serve runs the daemon's
// loop in the calling process instead (tests), until a stop request.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/cga_memory.h"
#include "platform/resident/resident_protocol.h"

namespace vexo::platform {

// The directory of the residents' sockets and locks: $XDG_RUNTIME_DIR when it
// is a directory of this user's that nobody else may enter, else a private
// directory of our own (mode 0700) under /tmp. Nothing, with the reason in
// `error`, when neither can be had.
std::optional<std::string> ResidentDirectory(std::string* error);

// What the pop-up routine is given: the screen of the program in front and
// its current directory (an open descriptor, valid during the call).
struct PopUpRequest {
  VideoState video;
  int directoryFd = -1;
};
using PopUpRoutine = std::function<void(const PopUpRequest&)>;

class ResidentManager {
 public:
  explicit ResidentManager(std::string directory);
  ~ResidentManager();
  ResidentManager(const ResidentManager&) = delete;
  ResidentManager& operator=(const ResidentManager&) = delete;

  // There is no desk accessory of that kind on this system to find. Kept so
  // the installation can ask, as it always has.
  bool SideKickResident() const { return false; }
  // True when a copy with this identification is resident (its lock is held).
  // When false, this manager holds the lock from now on, unless the lock file
  // cannot be opened at all (logged on the standard error): then Register
  // fails.
  bool IsResident(std::string_view ident);
  // Registers this copy under its identification: the socket is bound and
  // listens (a stale one is removed first). False on failure.
  bool Register(std::string_view ident);
  // Defines the pop-up run for `hotKey` (shift bits << 8 | scan code).
  // False when a pop-up is defined already or the key is not one of the
  // suite's hot keys (the programs check only those).
  bool DefinePopUp(std::uint16_t hotKey, PopUpRoutine routine);
  void PopUpsOn() { popUpsOn_ = true; }
  // Goes resident: forks the daemon and, in this process, returns true once it
  // listens. False when it cannot be started.
  bool StayResident();
  // The daemon's loop in this process; returns after a stop request.
  void Serve();

  const std::string& socketPath() const { return socketPath_; }

 private:
  void HandleConnection(int fd);
  ReplyCode Dispatch(const Request& request, int directoryFd);
  void RunPopUp(const VideoState& video, int directoryFd);
  void Shutdown();

  std::string directory_;
  std::string ident_;
  std::string socketPath_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::uint16_t hotKey_ = 0;
  PopUpRoutine popUp_;
  bool popUpsOn_ = false;
  bool stopRequested_ = false;
  // The program that last had the keyboard: its screen and directory.
  std::optional<Request> focus_;
  int focusDirFd_ = -1;
};

}  // namespace vexo::platform
