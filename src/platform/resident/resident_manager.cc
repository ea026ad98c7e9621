#include "platform/resident/resident_manager.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/resident/hot_keys.h"

namespace vexo::platform {
namespace {

// A request must be complete within this time after the connection: a
// client that stops half-way is dropped and the daemon goes on.
constexpr int kRequestDeadlineMs = 2000;
constexpr int kMaxDescriptors = 4;

bool PrivateDirectory(const std::string& path, std::string* why) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    *why = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = path + " is not a directory";
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    *why = path + " belongs to another user";
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    *why = path + " is open to other users";
    return false;
  }
  return true;
}

void Log(const char* format, const std::string& what) {
  std::fprintf(stderr, format, what.c_str());
  std::fflush(stderr);
}

}  // namespace

std::optional<std::string> ResidentDirectory(std::string* error) {
  std::string why;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/' && PrivateDirectory(xdg, &why)) return std::string(xdg);
  std::string own = "/tmp/vexo-" + std::to_string(::geteuid());
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = own + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (!PrivateDirectory(own, &why)) {
    if (error) *error = why;
    return std::nullopt;
  }
  return own;
}

ResidentManager::ResidentManager(std::string directory) : directory_(std::move(directory)) {}

ResidentManager::~ResidentManager() {
  if (focusDirFd_ >= 0) ::close(focusDirFd_);
  if (listenFd_ >= 0) ::close(listenFd_);
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool ResidentManager::IsResident(std::string_view ident) {
  std::string lockPath = directory_ + "/vexo-" + std::string(ident) + ".lock";
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    Log("resident: cannot open the lock %s\n", lockPath + ": " + std::strerror(errno));
    // No copy was found, but without the lock Register refuses, so this copy
    // cannot be installed beside another either.
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return true;
  }
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = fd;
  ident_ = ident;
  return false;
}

bool ResidentManager::Register(std::string_view ident) {
  if (lockFd_ < 0 || ident != ident_) return false;  // IsResident first, for this ident
  socketPath_ = directory_ + "/vexo-" + std::string(ident) + ".sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath_.size() >= sizeof addr.sun_path) {
    Log("resident: the socket path is too long: %s\n", socketPath_);
    return false;
  }
  std::memcpy(addr.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
  // The lock is ours, so a socket left here belongs to a resident that died.
  ::unlink(socketPath_.c_str());
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return false;
  mode_t old = ::umask(077);
  int bound = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (bound != 0 || ::listen(listenFd_, 16) != 0) {
    Log("resident: cannot listen on %s\n", socketPath_ + ": " + std::strerror(errno));
    ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  return true;
}

bool ResidentManager::DefinePopUp(std::uint16_t hotKey, PopUpRoutine routine) {
  if (popUp_ || !routine) return false;
  bool known = false;
  for (const ResidentHotKey& k : kResidentHotKeys)
    known = known || (k.ident == ident_ && k.hotKey == hotKey);
  if (!known) return false;
  hotKey_ = hotKey;
  popUp_ = std::move(routine);
  return true;
}

bool ResidentManager::StayResident() {
  if (listenFd_ < 0) return false;
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return false;
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return false;
  }
  if (pid > 0) {
    ::close(ready[1]);
    char b = 0;
    ssize_t n;
    do n = ::read(ready[0], &b, 1);
    while (n < 0 && errno == EINTR);
    ::close(ready[0]);
    // The daemon has gone on; its copies of the lock and socket keep them.
    ::close(listenFd_);
    listenFd_ = -1;
    ::close(lockFd_);
    lockFd_ = -1;
    return n == 1;
  }
  // The daemon: a session of its own, away from the terminal's signals and
  // from the directory it was started in. Standard error stays for its log.
  ::close(ready[0]);
  ::setsid();
  if (::chdir("/") != 0) std::_Exit(1);
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
  // The lock file names the daemon, for whoever must stop it by its id.
  std::string id = std::to_string(::getpid()) + "\n";
  if (::ftruncate(lockFd_, 0) != 0 || ::pwrite(lockFd_, id.data(), id.size(), 0) < 0) {
    Log("resident: cannot note the daemon's id: %s\n", std::strerror(errno));
  }
  char b = 1;
  if (::write(ready[1], &b, 1) != 1) std::_Exit(1);
  ::close(ready[1]);
  Serve();
  std::exit(0);
}

void ResidentManager::Serve() {
  // A client that goes away before the answer must not end the daemon.
  ::signal(SIGPIPE, SIG_IGN);
  while (!stopRequested_) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
        if (errno == EMFILE || errno == ENFILE) ::poll(nullptr, 0, 100);
        continue;
      }
      Log("resident: accept failed: %s\n", std::strerror(errno));
      break;
    }
    HandleConnection(fd);
    ::close(fd);
  }
  Shutdown();
}

void ResidentManager::Shutdown() {
  if (listenFd_ >= 0) {
    ::unlink(socketPath_.c_str());
    ::close(listenFd_);
    listenFd_ = -1;
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

void ResidentManager::HandleConnection(int fd) {
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) {
    Log("resident: refused a connection from uid %s\n", std::to_string(peer.uid));
    return;
  }
  RequestReader reader;
  int directoryFd = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestDeadlineMs);
  std::string reason;
  while (reader.state() == RequestReader::State::kNeedMore) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, left) <= 0) {
      reason = "the request did not arrive in time";
      break;
    }
    char buf[8192];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)];
    iovec iov{buf, std::min(sizeof buf, reader.Missing())};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int got;
        std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof got);
        // One descriptor is expected; any more are closed unread.
        if (directoryFd < 0)
          directoryFd = got;
        else
          ::close(got);
      }
    }
    if (n <= 0) {
      reason = n == 0 ? "the client went away mid-request"
                      : std::string("read failed: ") + std::strerror(errno);
      break;
    }
    reader.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  ReplyCode reply = ReplyCode::kBadRequest;
  if (reader.state() == RequestReader::State::kBad) reason = reader.error();
  if (reader.state() == RequestReader::State::kComplete) {
    reply = Dispatch(reader.request(), directoryFd);
  } else {
    Log("resident: dropped a request: %s\n", reason);
  }
  if (directoryFd >= 0) ::close(directoryFd);
  auto code = static_cast<char>(reply);
  (void)::send(fd, &code, 1, MSG_NOSIGNAL);
}

ReplyCode ResidentManager::Dispatch(const Request& request, int directoryFd) {
  switch (request.kind) {
    case RequestKind::kStop: stopRequested_ = true; return ReplyCode::kStopping;
    case RequestKind::kFocus: {
      if (directoryFd < 0) return ReplyCode::kBadRequest;
      if (focusDirFd_ >= 0) ::close(focusDirFd_);
      focusDirFd_ = ::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
      focus_ = request;
      return ReplyCode::kNoted;
    }
    case RequestKind::kSnap: {
      if (!focus_ || focusDirFd_ < 0) return ReplyCode::kNoProgram;
      CgaMemory memory{};
      VideoState video{focus_->mode, nullptr};
      if (focus_->memory.size() == kCgaMemorySize) {
        std::memcpy(memory.data(), focus_->memory.data(), kCgaMemorySize);
        video.memory = &memory;
      }
      RunPopUp(video, focusDirFd_);
      return ReplyCode::kDone;
    }
    case RequestKind::kCapture: {
      if (directoryFd < 0) return ReplyCode::kBadRequest;
      CgaMemory memory{};
      VideoState video{request.mode, nullptr};
      if (request.memory.size() == kCgaMemorySize) {
        std::memcpy(memory.data(), request.memory.data(), kCgaMemorySize);
        video.memory = &memory;
      }
      RunPopUp(video, directoryFd);
      return ReplyCode::kDone;
    }
  }
  return ReplyCode::kBadRequest;
}

void ResidentManager::RunPopUp(const VideoState& video, int directoryFd) {
  if (!popUpsOn_ || !popUp_) return;
  popUp_(PopUpRequest{video, directoryFd});
}

}  // namespace vexo::platform
