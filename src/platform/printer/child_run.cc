#include "platform/printer/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/child_process.h"
#include "platform/sound/millisecond_clock.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace vexo::platform {

namespace {

// How often a running program's watch is asked.
constexpr int kWatchTickMs = 50;
// How long a program that was asked to end (SIGTERM) may take before it is
// killed.
constexpr int kEndGraceMs = 1000;

// Signals the program starts with at their default handling.
constexpr int kChildDefaultSignals[] = {SIGPIPE, SIGINT,  SIGQUIT, SIGHUP,  SIGTERM,
                                        SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGXFSZ};

std::uint64_t NowMs() { return MonotonicUs() / 1000; }

// The caller's environment with `extra` set on top (same names replaced).
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const std::string& x : extra) {
      const std::size_t eq = x.find('=');
      // The compared prefix includes the '=': an extra "LANG=C" replaces "LANG=de", while
      // "LANGUAGE=de" stays, as its first five characters are "LANGU".
      if (entry.substr(0, eq + 1) == std::string_view(x).substr(0, eq + 1)) replaced = true;
    }
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// `bytes` in a sealed in-memory file, read from its start; nothing (and the
// reason in `error`) when it cannot be made.
UniqueFd SealedInput(std::string_view bytes, int& error) {
  UniqueFd fd(::memfd_create("vexo-job", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd) {
    error = errno;
    return {};
  }
  while (!bytes.empty()) {
    const ssize_t w = ::write(fd.get(), bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      error = w < 0 ? errno : EIO;
      return {};
    }
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
  ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) {
    error = errno;
    return {};
  }
  return fd;
}

// A pipe for the child's output: `read` stays here (not blocking), `write`
// becomes the child's.
bool OpenPipe(UniqueFd& read, UniqueFd& write) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read.reset(fds[0]);
  write.reset(fds[1]);
  ::fcntl(read.get(), F_SETFL, O_NONBLOCK);
  return true;
}

// A descriptor that poll sees readable once process `pid` has ended; -1 on
// kernels without them. (Called directly: the C library's declaration of it
// is not usable from C++ here.)
int OpenPidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u)); }

// The child as a process to wait for: through a pidfd where the kernel has
// them (poll sees its end at once), else by asking now and then. It is
// reaped only at the end, so that its number, which is its group's, stays
// its own for as long as the group may be signalled.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid), pidfd_(OpenPidFd(pid)) {}
  int pollFd() const { return pidfd_.get(); }  // -1 without a pidfd

  // True once the child has ended (it is not reaped yet).
  bool Ended() const {
    siginfo_t info{};
    int r;
    while ((r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT)) < 0 &&
           errno == EINTR) {}
    return r < 0 || info.si_pid == pid_;  // ECHILD: it was reaped for us
  }
  // Waits for its end and gives its wait status (0 when unknown).
  int Reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    return status;
  }
  // Ends the child's whole group: SIGTERM, and SIGKILL for what is left
  // after the grace time.
  void EndGroup() const {
    ::kill(-pid_, SIGTERM);
    ::kill(-pid_, SIGCONT);
    const std::uint64_t until = NowMs() + kEndGraceMs;
    while (!Ended() && NowMs() < until) {
      if (pidfd_) {
        pollfd p{pidfd_.get(), POLLIN, 0};
        ::poll(&p, 1, kWatchTickMs);
      } else {
        ::usleep(kWatchTickMs * 1000);
      }
    }
    ::kill(-pid_, SIGKILL);
  }

 private:
  pid_t pid_;
  UniqueFd pidfd_;
};

// Appends what can be read from `fd` now to `to`; closes it at its end.
void Drain(UniqueFd& fd, std::string& to) {
  char buffer[16384];
  while (fd) {
    const ssize_t r = ::read(fd.get(), buffer, sizeof buffer);
    if (r > 0) {
      to.append(buffer, static_cast<std::size_t>(r));
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      if (r == 0 || errno != EAGAIN) fd.reset();
      return;
    }
  }
}

}  // namespace

bool FoundOnPath(std::string_view name) {
  if (name.empty()) return false;
  auto executable = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string_view::npos) return executable(std::string(name));
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    std::string candidate = dir.empty() ? std::string(".") : std::string(dir);
    candidate += '/';
    candidate += name;
    if (executable(candidate)) return true;
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

ChildRun RunChild(const std::vector<std::string>& argv, std::string_view input, int timeoutMs,
                  const std::vector<std::string>& environment,
                  const std::function<bool()>& withdrawn, int askAfterMs) {
  ChildRun run;
  if (argv.empty()) {
    run.error = EINVAL;
    return run;
  }
  UniqueFd in = SealedInput(input, run.error);
  if (!in) return run;
  UniqueFd outRead, outWrite, errRead, errWrite;
  if (!OpenPipe(outRead, outWrite) || !OpenPipe(errRead, errWrite)) {
    run.error = errno;
    return run;
  }

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStrings = MergedEnvironment(environment);
  std::vector<char*> envp;
  envp.reserve(envStrings.size() + 1);
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  QuitSignalsHeld held;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, outWrite.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, errWrite.get(), 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : kChildDefaultSignals) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &held.previous());
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  in.reset();
  outWrite.reset();
  errWrite.reset();
  if (rc != 0) {
    run.error = rc;
    return run;
  }
  run.started = true;
  Child child(pid);
  RunningChildGroup running(pid);
  held.Release();

  const std::uint64_t start = NowMs();
  const std::uint64_t deadline = start + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
  const std::uint64_t askFrom = start + static_cast<std::uint64_t>(std::max(askAfterMs, 0));
  for (;;) {
    Drain(outRead, run.out);
    Drain(errRead, run.err);
    // Once the program has ended, what it left in the pipes is all there is
    // (a program it started in the background may hold them open).
    if (child.Ended()) break;
    if (withdrawn && NowMs() >= askFrom && withdrawn()) {
      run.withdrawn = true;
      child.EndGroup();
      break;
    }
    const std::uint64_t now = NowMs();
    if (now >= deadline) {
      run.timedOut = true;
      child.EndGroup();
      break;
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (child.pollFd() >= 0) fds[n++] = pollfd{child.pollFd(), POLLIN, 0};
    if (outRead) fds[n++] = pollfd{outRead.get(), POLLIN, 0};
    if (errRead) fds[n++] = pollfd{errRead.get(), POLLIN, 0};
    // Without a pidfd, the next turn's asking tells the end.
    ::poll(fds, n, static_cast<int>(std::min<std::uint64_t>(deadline - now, kWatchTickMs)));
  }
  Drain(outRead, run.out);
  Drain(errRead, run.err);
  const int status = child.Reap();
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.exitCode = 128 + WTERMSIG(status);
  return run;
}

}  // namespace vexo::platform
