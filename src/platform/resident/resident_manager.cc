#include "platform/resident/resident_manager.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/in_place_file.h"
#include "platform/resident/hot_keys.h"

namespace vexo::platform {
namespace {

// A request must be complete within this time after the connection: a
// client that stops half-way is dropped. Connections are served side by
// side, so a slow one holds up nobody else meanwhile.
constexpr int kRequestDeadlineMs = 1000;
// Connections served at once; one more drops the oldest, so that a crowd of
// idle clients cannot shut the hot key out.
constexpr std::size_t kMaxClients = 64;
constexpr int kListenBacklog = 64;
constexpr int kMaxDescriptors = 4;
// Where the system gives no descriptor for a process's end, the program with
// the keyboard is looked after this often.
constexpr int kFocusCheckMs = 1000;
// The daemon's log is emptied when it grows past this.
constexpr off_t kLogLimit = 1 << 20;
// A pause when the descriptors have run out, so that accepting does not spin.
constexpr int kOutOfDescriptorsPauseMs = 100;

std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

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

// Moves `fd` above the standard streams, so that putting those in place
// cannot overwrite it (a program started with a standard stream closed gets
// its first descriptors there).
bool AboveStandardStreams(UniqueFd& fd) {
  if (!fd || fd.get() > STDERR_FILENO) return true;
  UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (!moved) return false;
  fd = std::move(moved);
  return true;
}

// Closes every descriptor from `first` to `last`.
void CloseRange(int first, int last) {
  if (first > last) return;
  if (::close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0) == 0) return;
  // A kernel without close_range: one at a time, up to the limit of descriptors.
  long limit = ::sysconf(_SC_OPEN_MAX);
  int top = static_cast<int>(std::min<long>(last, limit > 0 ? limit - 1 : 1023));
  for (int fd = first; fd <= top; ++fd) UniqueFd inherited(fd);
}

// Closes every descriptor but the standard streams and `keep`.
void CloseAllBut(std::vector<int> keep) {
  keep.insert(keep.end(), {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO});
  std::sort(keep.begin(), keep.end());
  int next = 0;
  for (int fd : keep) {
    if (fd < next) continue;
    CloseRange(next, fd - 1);
    next = fd + 1;
  }
  CloseRange(next, INT_MAX);
}

// A descriptor that becomes readable when process `pid` ends; none where the
// system cannot give one (errno tells why: ESRCH, it has ended already).
UniqueFd OpenProcess(pid_t pid) {
  if (pid <= 0) {
    errno = EINVAL;
    return UniqueFd();
  }
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

bool ProcessAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// The directory descriptor a message carries; any others are closed unread.
void TakeDescriptors(msghdr& msg, UniqueFd& directory) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int got;
      std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof got);
      UniqueFd fd(got);
      if (!directory) directory = std::move(fd);
    }
  }
}

}  // namespace

// An XDG directory that is unset, relative or not private is passed over without an error. The
// fallback for user id 1000 is /tmp/vexo-1000; one that already exists is accepted only after the
// same privacy check.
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

ResidentManager::~ResidentManager() = default;

std::string ResidentManager::logPath() const {
  return directory_ + "/vexo-" + (ident_.empty() ? std::string("resident") : ident_) + ".log";
}

void ResidentManager::Log(const std::string& line) {
  if (ownLog_) {
    // The daemon's own log is kept from growing without end.
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kLogLimit &&
        ::ftruncate(STDERR_FILENO, 0) != 0) {
      return;
    }
  }
  std::fprintf(stderr, "resident: %s\n", line.c_str());
  std::fflush(stderr);
}

bool ResidentManager::IsResident(std::string_view ident) {
  std::string lockPath = directory_ + "/vexo-" + std::string(ident) + ".lock";
  UniqueFd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) {
    Log("cannot open the lock " + lockPath + ": " + std::strerror(errno));
    // No copy was found, but without the lock Register refuses, so this copy
    // cannot be installed beside another either.
    return false;
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return true;
  lockFd_ = std::move(fd);
  ident_ = ident;
  return false;
}

bool ResidentManager::Register(std::string_view ident) {
  if (!lockFd_ || ident != ident_) return false;  // IsResident first, for this ident
  socketPath_ = directory_ + "/vexo-" + std::string(ident) + ".sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath_.size() >= sizeof addr.sun_path) {
    Log("the socket path is too long: " + socketPath_);
    return false;
  }
  std::memcpy(addr.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
  // The lock is ours, so a socket left here belongs to a resident that died.
  ::unlink(socketPath_.c_str());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return false;
  mode_t old = ::umask(077);
  int bound = ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (bound != 0 || ::listen(fd.get(), kListenBacklog) != 0) {
    Log("cannot listen on " + socketPath_ + ": " + std::strerror(errno));
    return false;
  }
  listenFd_ = std::move(fd);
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
  if (!listenFd_) return false;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  UniqueFd readyRead(ends[0]), readyWrite(ends[1]);
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    readyRead.reset();
    RunDaemon(std::move(readyWrite));
  }
  readyWrite.reset();
  char b = 0;
  ssize_t n;
  do n = ::read(readyRead.get(), &b, 1);
  while (n < 0 && errno == EINTR);
  // The daemon has gone on; its copies of the lock and socket keep them.
  listenFd_.reset();
  lockFd_.reset();
  return n == 1;
}

// The standard input and output on /dev/null and the standard error on the
// log, so that nothing of the caller's stays open: a caller reading the
// installation's output to its end is not kept waiting, and the log never
// writes over the screen of a program in that terminal.
void ResidentManager::DetachStandardStreams() {
  UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC | O_NOCTTY));
  std::string path = logPath();
  UniqueFd log(::open(path.c_str(),
                      O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600));
  struct stat st {};
  if (log && (::fstat(log.get(), &st) != 0 || !S_ISREG(st.st_mode))) log.reset();
  if (!null) std::_Exit(1);
  ::dup2(null.get(), STDIN_FILENO);
  ::dup2(null.get(), STDOUT_FILENO);
  ::dup2(log ? log.get() : null.get(), STDERR_FILENO);
  ownLog_ = log.valid();
}

void ResidentManager::RunDaemon(UniqueFd ready) {
  // A session of its own, away from the terminal's signals and from the
  // directory it was started in.
  ::setsid();
  if (::chdir("/") != 0) std::_Exit(1);
  if (!AboveStandardStreams(lockFd_) || !AboveStandardStreams(listenFd_) ||
      !AboveStandardStreams(ready)) {
    std::_Exit(1);
  }
  DetachStandardStreams();
  CloseAllBut({lockFd_.get(), listenFd_.get(), ready.get()});
  // The ending signals are taken in the loop, between requests, so that a
  // capture is never cut off half-written. They are blocked before any
  // thread starts (the sound device's), so that none of them takes one.
  sigset_t ending;
  sigemptyset(&ending);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, s);
  ::sigprocmask(SIG_BLOCK, &ending, nullptr);
  signalFd_.reset(::signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK));
  // The lock file names the daemon, for whoever must stop it by its id.
  std::string id = std::to_string(::getpid()) + "\n";
  if (::ftruncate(lockFd_.get(), 0) != 0 || ::pwrite(lockFd_.get(), id.data(), id.size(), 0) < 0)
    Log(std::string("cannot note the daemon's id: ") + std::strerror(errno));
  char b = 1;
  if (::write(ready.get(), &b, 1) != 1) std::_Exit(1);
  ready.reset();
  Serve();
  std::exit(0);
}

void ResidentManager::Serve() {
  // A client that goes away before the answer must not end the daemon, nor
  // a file size limit: a snapshot beyond it fails and is removed.
  ::signal(SIGPIPE, SIG_IGN);
  IgnoreFileSizeSignal();
  constexpr std::size_t kFirstClient = 3;
  std::vector<pollfd> fds;
  std::vector<bool> readable;
  while (!stopRequested_) {
    fds.clear();
    fds.push_back({listenFd_.get(), POLLIN, 0});
    fds.push_back({signalFd_.get(), POLLIN, 0});  // poll passes over -1
    fds.push_back({focus_ ? focus_->process.get() : -1, POLLIN, 0});
    for (const Client& c : clients_) fds.push_back({c.fd.get(), POLLIN, 0});
    int n = ::poll(fds.data(), fds.size(), PollTimeoutMs());
    if (n < 0 && errno != EINTR) {
      Log(std::string("poll failed: ") + std::strerror(errno));
      break;
    }
    if (n < 0) continue;
    if (fds[1].revents != 0) TakeSignal();
    // The program with the keyboard may have ended: then its directory goes.
    CheckFocusAlive();
    readable.assign(clients_.size(), false);
    for (std::size_t i = 0; i < clients_.size(); ++i)
      readable[i] = fds[kFirstClient + i].revents != 0;
    // Each client in turn; the pop-up of one may take a while (its tune),
    // so each one's deadline is judged after its bytes have been read.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < clients_.size(); ++i) {
      if (ServeClient(clients_[i], readable[i]) == Progress::kDone) continue;
      if (kept != i) clients_[kept] = std::move(clients_[i]);
      ++kept;
    }
    clients_.resize(kept);
    if (!stopRequested_ && (fds[0].revents & POLLIN) != 0) AcceptClients();
  }
  Shutdown();
}

int ResidentManager::PollTimeoutMs() const {
  int timeout = -1;
  if (focus_ && !focus_->process && focus_->pid > 0) timeout = kFocusCheckMs;
  const std::uint64_t now = NowMs();
  for (const Client& c : clients_) {
    int left = c.deadlineMs > now ? static_cast<int>(c.deadlineMs - now) : 0;
    timeout = timeout < 0 ? left : std::min(timeout, left);
  }
  return timeout;
}

void ResidentManager::TakeSignal() {
  signalfd_siginfo info{};
  if (::read(signalFd_.get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return;
  const char* name = sigabbrev_np(static_cast<int>(info.ssi_signo));
  Log(std::string("ending on SIG") + (name ? name : "?"));
  stopRequested_ = true;
}

void ResidentManager::AcceptClients() {
  for (;;) {
    UniqueFd fd(::accept4(listenFd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE) {
        // Room for the newcomer: the oldest connection goes, or, with none,
        // a pause before the next try.
        if (!clients_.empty()) {
          Log("out of descriptors: dropped the oldest connection");
          clients_.erase(clients_.begin());
          continue;
        }
        ::poll(nullptr, 0, kOutOfDescriptorsPauseMs);
      } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        Log(std::string("accept failed: ") + std::strerror(errno));
      }
      return;
    }
    ucred peer{};
    socklen_t len = sizeof peer;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 ||
        peer.uid != ::geteuid()) {
      Log("refused a connection from uid " + std::to_string(peer.uid));
      continue;
    }
    if (clients_.size() >= kMaxClients) {
      Log("too many connections: dropped the oldest");
      clients_.erase(clients_.begin());
    }
    Client c;
    c.fd = std::move(fd);
    c.pid = peer.pid;
    c.deadlineMs = NowMs() + kRequestDeadlineMs;
    clients_.push_back(std::move(c));
  }
}

ResidentManager::Progress ResidentManager::ServeClient(Client& client, bool readable) {
  std::string reason;
  bool late = NowMs() >= client.deadlineMs;
  if (readable || late) {
    // Everything that has arrived, without waiting for more.
    while (client.reader.state() == RequestReader::State::kNeedMore) {
      char buf[8192];
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)];
      iovec iov{buf, std::min(sizeof buf, client.reader.Missing())};
      msghdr msg{};
      msg.msg_iov = &iov;
      msg.msg_iovlen = 1;
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      ssize_t n = ::recvmsg(client.fd.get(), &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n >= 0) TakeDescriptors(msg, client.directory);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) {
        reason = n == 0 ? "the client went away mid-request"
                        : std::string("read failed: ") + std::strerror(errno);
        break;
      }
      client.reader.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
    }
  }
  ReplyCode reply = ReplyCode::kBadRequest;
  switch (client.reader.state()) {
    case RequestReader::State::kComplete: reply = Dispatch(client.reader.request(), client); break;
    case RequestReader::State::kBad: reason = client.reader.error(); break;
    case RequestReader::State::kNeedMore:
      if (reason.empty() && !late) return Progress::kWaiting;
      if (reason.empty()) reason = "the request did not arrive in time";
      break;
  }
  if (!reason.empty()) Log("dropped a request: " + reason);
  auto code = static_cast<char>(reply);
  (void)::send(client.fd.get(), &code, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  return Progress::kDone;
}

void ResidentManager::Shutdown() {
  clients_.clear();
  focus_.reset();
  if (listenFd_) {
    ::unlink(socketPath_.c_str());
    listenFd_.reset();
  }
  lockFd_.reset();
}

ReplyCode ResidentManager::Dispatch(const Request& request, Client& client) {
  switch (request.kind) {
    case RequestKind::kStop: stopRequested_ = true; return ReplyCode::kStopping;
    case RequestKind::kFocus:
      if (!client.directory) return ReplyCode::kBadRequest;
      SetFocus(request, std::move(client.directory), client.pid);
      return ReplyCode::kNoted;
    case RequestKind::kSnap: {
      CheckFocusAlive();
      if (!focus_) return ReplyCode::kNoProgram;
      CgaMemory memory{};
      VideoState video{focus_->request.mode, nullptr};
      if (focus_->request.memory.size() == kCgaMemorySize) {
        std::memcpy(memory.data(), focus_->request.memory.data(), kCgaMemorySize);
        video.memory = &memory;
      }
      return RunPopUp(video, focus_->directory.get());
    }
    case RequestKind::kCapture: {
      if (!client.directory) return ReplyCode::kBadRequest;
      CgaMemory memory{};
      VideoState video{request.mode, nullptr};
      if (request.memory.size() == kCgaMemorySize) {
        std::memcpy(memory.data(), request.memory.data(), kCgaMemorySize);
        video.memory = &memory;
      }
      return RunPopUp(video, client.directory.get());
    }
  }
  return ReplyCode::kBadRequest;
}

// The program that last had the keyboard. Only its directory is kept, and
// only while it runs and has the keyboard: a directory held longer would keep
// a removable disk busy after the program has gone.
void ResidentManager::SetFocus(const Request& request, UniqueFd directory, pid_t pid) {
  focus_.reset();
  UniqueFd process = OpenProcess(pid);
  if (!process && errno == ESRCH) return;  // it has ended already
  focus_.emplace(Focus{request, std::move(directory), pid, std::move(process)});
}

void ResidentManager::CheckFocusAlive() {
  if (!focus_) return;
  if (focus_->process) {
    pollfd p{focus_->process.get(), POLLIN, 0};
    if (::poll(&p, 1, 0) == 1) focus_.reset();
  } else if (focus_->pid > 0 && !ProcessAlive(focus_->pid)) {
    focus_.reset();
  }
}

ReplyCode ResidentManager::RunPopUp(const VideoState& video, int directoryFd) {
  if (!popUpsOn_ || !popUp_) return ReplyCode::kDone;
  switch (popUp_(PopUpRequest{video, directoryFd})) {
    case PopUpResult::kDone: return ReplyCode::kDone;
    case PopUpResult::kNotGraphics: return ReplyCode::kNotGraphics;
    case PopUpResult::kFailed: return ReplyCode::kNotSaved;
  }
  return ReplyCode::kNotSaved;
}

}  // namespace vexo::platform
