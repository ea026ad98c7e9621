#pragma once
// ResidentManager: lets a program stay resident as a per-user daemon and
// answer its hot key in whatever suite program has the keyboard.
//
// A resident is known by its identification: it holds the lock file
// vexo-<id>.lock (flock, so a killed resident leaves nothing that blocks the
// next one) and listens on the Unix socket vexo-<id>.sock, both in the
// resident directory (ResidentDirectory); the lock file holds the daemon's
// process id. It answers only peers of its own user (SO_PEERCRED); others are
// refused and logged.
//
// The daemon is detached from whoever started it: its own session, the root
// directory as its current one, the standard input and output on /dev/null,
// the standard error on the log vexo-<id>.log in the resident directory, and
// no other descriptor of its parent's. It serves every connection at once
// (poll), each with a short deadline for its request, so that no client holds
// up another. SIGTERM, SIGINT and SIGHUP end it as a stop request does: the
// socket is removed and the lock given up.
//
// Call order, as a program installs itself: IsResident, Register, DefinePopUp,
// PopUpsOn, StayResident. StayResident returns in the starting process once
// the daemon listens (true: end with the exit code now), or on failure
// (false); the daemon itself never returns from it. Serve runs the daemon's
// loop in the calling process instead (tests), until a stop request.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/cga_memory.h"
#include "platform/resident/resident_protocol.h"
#include "platform/unique_fd.h"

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
// What the pop-up made of it: done, nothing to do on a screen that is not a
// CGA graphics screen, or failed (nothing saved).
enum class PopUpResult : std::uint8_t { kDone, kNotGraphics, kFailed };
using PopUpRoutine = std::function<PopUpResult(const PopUpRequest&)>;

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
  // The daemon's loop in this process; returns after a stop request (or, in
  // the daemon, one of its ending signals).
  void Serve();

  const std::string& socketPath() const { return socketPath_; }
  // The daemon's log: its standard error once it has gone resident.
  std::string logPath() const;

 private:
  // A connection whose request is still arriving.
  struct Client {
    UniqueFd fd;
    pid_t pid = 0;  // the peer, as the system tells it (0: unknown)
    RequestReader reader;
    UniqueFd directory;  // the descriptor the request carries
    std::uint64_t deadlineMs = 0;
  };
  // The program that last had the keyboard: what it said, its directory, and
  // a descriptor that becomes readable when it ends (none where the system
  // gives none: then it is looked after by its id).
  struct Focus {
    Request request;
    UniqueFd directory;
    pid_t pid = 0;
    UniqueFd process;
  };
  enum class Progress : std::uint8_t { kWaiting, kDone };

  [[noreturn]] void RunDaemon(UniqueFd ready);
  void DetachStandardStreams();
  void TakeSignal();
  void AcceptClients();
  // Reads what a client has sent; answers and closes it once its request is
  // complete, bad or late.
  Progress ServeClient(Client& client, bool readable);
  ReplyCode Dispatch(const Request& request, Client& client);
  ReplyCode RunPopUp(const VideoState& video, int directoryFd);
  void SetFocus(const Request& request, UniqueFd directory, pid_t pid);
  void CheckFocusAlive();
  int PollTimeoutMs() const;
  void Log(const std::string& line);
  void Shutdown();

  std::string directory_;
  std::string ident_;
  std::string socketPath_;
  UniqueFd lockFd_;
  UniqueFd listenFd_;
  UniqueFd signalFd_;  // the daemon's ending signals (signalfd); none under Serve alone
  std::uint16_t hotKey_ = 0;
  PopUpRoutine popUp_;
  bool popUpsOn_ = false;
  bool stopRequested_ = false;
  bool ownLog_ = false;  // the standard error is the daemon's own log
  std::vector<Client> clients_;
  std::optional<Focus> focus_;
};

}  // namespace vexo::platform
