#include "platform/terminal/exit_guard.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/child_process.h"

// Present (non-null) when AddressSanitizer's runtime is in the process.
extern "C" void __asan_init() __attribute__((weak));  // NOLINT(bugprone-reserved-identifier)

namespace vexo::platform {
namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What the handlers need, prepared in advance: they may only use
// async-signal-safe calls and so cannot ask ncurses.
struct GuardState {
  volatile std::sig_atomic_t armed = 0;
  int fd = -1;
  termios saved{};
  char bytes[512] = {};
  std::size_t length = 0;
  bool hooksInstalled = false;
};

GuardState& State() {
  static GuardState state;
  return state;
}

void OnFatalSignal(int sig) {
  int savedErrno = errno;
  GuardState& g = State();
  if (g.armed) {
    g.armed = 0;
    std::size_t done = 0;
    while (done < g.length) {
      ssize_t n = write(g.fd, g.bytes + done, g.length - done);
      if (n <= 0 && errno != EINTR) break;
      if (n > 0) done += static_cast<std::size_t>(n);
    }
    tcsetattr(g.fd, TCSANOW, &g.saved);
  }
  // A command run for the user ends with us rather than live on unseen; a
  // stopped one is continued so that it can.
  if (sig == SIGTERM || sig == SIGHUP) {
    if (int child = RunningChild(); child > 0) {
      kill(child, sig);
      kill(child, SIGCONT);
    }
  }
  // The handler was installed for one shot: the signal now does what it
  // would have done without us.
  errno = savedErrno;
  raise(sig);
}

void InstallHandler(int sig) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigaction(sig, &sa, nullptr);
}

void InstallHooks() {
  GuardState& g = State();
  if (g.hooksInstalled) return;
  g.hooksInstalled = true;
  for (int sig : kQuitSignals) InstallHandler(sig);
  if (ExitGuard::CatchCrashes()) {
    for (int sig : kCrashSignals) InstallHandler(sig);
  }
}

}  // namespace

bool ExitGuard::CatchCrashes() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return __asan_init == nullptr;
#endif
}

void ExitGuard::Arm(int fd, const termios& saved, std::string_view resetBytes) {
  GuardState& g = State();
  g.armed = 0;
  g.fd = fd;
  g.saved = saved;
  SetResetBytes(resetBytes);
  InstallHooks();
  g.armed = 1;
}

void ExitGuard::SetResetBytes(std::string_view resetBytes) {
  GuardState& g = State();
  std::sig_atomic_t wasArmed = g.armed;
  g.armed = 0;
  g.length = std::min(resetBytes.size(), sizeof g.bytes);
  std::memcpy(g.bytes, resetBytes.data(), g.length);
  g.armed = wasArmed;
}

void ExitGuard::Disarm() { State().armed = 0; }

void ExitGuard::CatchQuitSignals() { InstallHooks(); }

bool ExitGuard::Armed() { return State().armed != 0; }

}  // namespace vexo::platform
