#include "platform/temporary_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace vexo::platform {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t kSignalCount = std::size(kEndingSignals);

// What the handler needs, prepared before it is armed: it may only make
// async-signal-safe calls.
struct Cleanup {
  volatile sig_atomic_t armed = 0;
  int dirFd = AT_FDCWD;
  char name[PATH_MAX] = {};
  struct sigaction previous[kSignalCount] = {};
  bool installed[kSignalCount] = {};
};

Cleanup& State() {
  static Cleanup cleanup;
  return cleanup;
}

void PutBack(Cleanup& c, std::size_t i) {
  if (!c.installed[i]) return;
  ::sigaction(kEndingSignals[i], &c.previous[i], nullptr);
  c.installed[i] = false;
}

extern "C" void OnEndingSignal(int sig) {
  const int savedErrno = errno;
  Cleanup& c = State();
  if (c.armed) {
    c.armed = 0;
    ::unlinkat(c.dirFd, c.name, 0);
  }
  // The signal then does what it did before: it is blocked while this
  // handler runs, so it reaches the action put back as soon as we return.
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (kEndingSignals[i] == sig) PutBack(c, i);
  }
  ::raise(sig);
  errno = savedErrno;
}

}  // namespace

bool RemoveOnEndingSignal(int dirFd, const std::string& name) {
  Cleanup& c = State();
  ForgetOnEndingSignal();
  if (name.size() >= sizeof c.name) return false;
  std::memcpy(c.name, name.c_str(), name.size() + 1);
  c.dirFd = dirFd;
  struct sigaction sa {};
  sa.sa_handler = OnEndingSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kEndingSignals) sigaddset(&sa.sa_mask, sig);
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction old {};
    if (::sigaction(kEndingSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    if (::sigaction(kEndingSignals[i], &sa, &c.previous[i]) == 0) c.installed[i] = true;
  }
  c.armed = 1;
  return true;
}

void ForgetOnEndingSignal() {
  Cleanup& c = State();
  c.armed = 0;
  for (std::size_t i = 0; i < kSignalCount; ++i) PutBack(c, i);
}

}  // namespace vexo::platform
