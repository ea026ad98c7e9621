#pragma once
// Shared by the benchmarks that measure the terminal back end: a child
// process on a pseudo-terminal of its own. TerminalConsole::Open takes
// /dev/tty, the controlling terminal, before it looks at stdin, so the
// measured part runs in a child made with forkpty: the pty is its controlling
// terminal and its stdin, stdout and stderr. The parent drains the master
// side (a terminal that reads everything at once) and collects what the child
// reports on a pipe.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace vexo::bench {

struct PtyRun {
  std::string report;      // what the child wrote on its report descriptor
  bool succeeded = false;  // the child ended with exit code 0
  std::string error;       // the run itself failed (empty otherwise)
};

// Runs `child` (given the report descriptor; it must end the process) on a
// columns x rows pseudo-terminal. Each piece the child writes to the terminal
// goes to `onOutput` with the master descriptor, on which it may answer, as
// keys typed. Returns once the child has closed both the terminal and the
// report, or after 30 seconds of silence (the child is then killed).
inline PtyRun RunInPty(int columns, int rows, const std::function<void(int report)>& child,
                       const std::function<void(std::string_view bytes, int master)>& onOutput) {
  PtyRun run;
  int ends[2];
  if (::pipe(ends) != 0) {
    run.error = std::strerror(errno);
    return run;
  }
  platform::UniqueFd reportRead(ends[0]), reportWrite(ends[1]);
  std::fflush(nullptr);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  int masterFd = -1;
  pid_t pid = ::forkpty(&masterFd, nullptr, nullptr, &ws);
  if (pid < 0) {
    run.error = std::string("forkpty: ") + std::strerror(errno);
    return run;
  }
  if (pid == 0) {
    reportRead.reset();
    child(reportWrite.get());
    std::_Exit(1);
  }
  platform::UniqueFd master(masterFd);
  reportWrite.reset();
  bool terminalOpen = true, reportOpen = true;
  char buf[65536];
  while (terminalOpen || reportOpen) {
    pollfd fds[2] = {{terminalOpen ? master.get() : -1, POLLIN, 0},
                     {reportOpen ? reportRead.get() : -1, POLLIN, 0}};
    int r = ::poll(fds, 2, 30000);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      run.error = "the child stopped answering";
      ::kill(pid, SIGKILL);
      break;
    }
    if (fds[0].revents != 0) {
      ssize_t n = ::read(master.get(), buf, sizeof buf);
      if (n > 0) {
        onOutput(std::string_view(buf, static_cast<std::size_t>(n)), master.get());
      } else if (n == 0 || errno != EINTR) {
        terminalOpen = false;  // EIO: the slave side is closed
      }
    }
    if (fds[1].revents != 0) {
      ssize_t n = ::read(reportRead.get(), buf, sizeof buf);
      if (n > 0) {
        run.report.append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        reportOpen = false;
      }
    }
  }
  master.reset();
  reportRead.reset();
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace vexo::bench
