// One PageDown from the key to the presented frame, in the window back end
// against the terminal back end, measured in the same run:
//   - terminal: TerminalConsole (ncursesw) on an 80x25 pseudo-terminal with
//     TERM=xterm-256color, in a child made with forkpty (the pty is its
//     controlling terminal). The key is the PgDn sequence waiting on the
//     terminal; the frame is presented when ncurses has written it there.
//   - window: WindowConsole at scales 1, 2 and 3 on SDL's software path (the
//     window's surface), on the X display DISPLAY names or else on a private
//     Xvfb started for the run (SDL's offscreen driver when there is none).
//     The key is an SDL key event waiting in the window's queue; the frame is
//     presented when SDL has handed the changed pixels to the X server.
// Each turn takes the key through the machine's keyboard (the kit's
// read-key-or-button), scrolls the full-screen main window of a 100000-line
// section one page and presents the screen: the time from the key waiting
// to the Present returned. Goals: the window at most 2x the terminal, and
// under 2 ms at scale 2.

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_units.h"
#include "bench/pty_child.h"
#include "bench/viewer_stack.h"
#include "platform/sound/millisecond_clock.h"
#include "platform/terminal/terminal_console.h"
#include "platform/unique_fd.h"
#include "platform/window/window_console.h"

extern char** environ;

namespace vexo {
namespace {

using bench::ViewerStack;

constexpr std::size_t kSectionLines = 100000;
constexpr int kWarmUp = 20;
constexpr int kTurns = 500;
constexpr std::size_t kPage = 23;
constexpr std::string_view kReady = "\x1b_vexo-bench-ready\x1b\\";
constexpr std::string_view kPgDnKey = "\x1b[6~";
constexpr double kRatioGoal = 2.0;
constexpr double kScale2GoalMs = 2.0;

struct Document {
  std::filesystem::path dir;
  std::string path;
  Document() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-wbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    path = (dir / "main.doc").string();
    std::string text = bench::SectionText(kSectionLines);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
    std::fclose(f);
  }
  ~Document() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// One turn: the key is waiting; it is read, the window scrolls a page, the
// screen is presented. Gives the microseconds, or -1 when the key was not PgDn.
std::int64_t Turn(ViewerStack& v) {
  const std::uint64_t start = platform::MonotonicUs();
  const std::uint16_t word = v.machine.ReadKeyOrButton();
  if (word != platform::keys::kPgDn.word()) return -1;
  // Back to the start before the section's end, so that every turn moves.
  if (v.window.topLine == v.nodes[v.nodes.size() - 2 * kPage]) v.window.topLine = v.nodes.front();
  v.viewer.PageDown(v.window);
  v.machine.Flush();
  return static_cast<std::int64_t>(platform::MonotonicUs() - start);
}

struct Figures {
  std::string what;
  std::string error;  // empty when measured
  std::vector<std::int64_t> us;
};

// --- the terminal, in a forkpty child ---

void WriteAll(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::_Exit(3);
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

[[noreturn]] void RunTerminalChild(const std::string& path, int report) {
  ::setenv("TERM", "xterm-256color", 1);
  ::unsetenv("NO_COLOR");
  platform::TerminalOptions options;
  options.mouse = false;
  options.kittyKeyboard = false;  // nobody answers the query on this pty
  std::string error;
  std::unique_ptr<platform::TerminalConsole> terminal =
      platform::TerminalConsole::Open(options, &error);
  if (terminal == nullptr) {
    WriteAll(report, "E" + error);
    std::_Exit(2);
  }
  // A second descriptor of the terminal, to see that the key has arrived.
  const platform::UniqueFd probe(::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC));
  std::string out;
  {
    auto v = std::make_unique<ViewerStack>(*terminal);
    if (!probe || !v->Load(path)) {
      terminal.reset();
      WriteAll(report, "Ethe document did not load");
      std::_Exit(2);
    }
    v->machine.Flush();
    for (int i = 0; i < kWarmUp + kTurns; ++i) {
      WriteAll(STDOUT_FILENO, kReady);
      pollfd p{probe.get(), POLLIN, 0};
      if (::poll(&p, 1, 10000) != 1) {
        terminal.reset();
        WriteAll(report, "Ethe key did not arrive");
        std::_Exit(2);
      }
      const std::int64_t us = Turn(*v);
      if (us < 0) {
        terminal.reset();
        WriteAll(report, "Ethe key read was not PgDn");
        std::_Exit(2);
      }
      if (i >= kWarmUp) out += std::to_string(us) + "\n";
    }
  }
  terminal.reset();
  WriteAll(report, "T" + out);
  std::_Exit(0);
}

Figures MeasureTerminal(const std::string& path) {
  Figures f;
  f.what = "terminal  TerminalConsole (ncursesw), TERM=xterm-256color, 80x25 pty";
  // Each time the child says it is ready, the key.
  std::string tail;
  bench::PtyRun run = bench::RunInPty(
      platform::kScreenColumns, platform::kScreenRows,
      [&](int report) { RunTerminalChild(path, report); },
      [&](std::string_view piece, int master) {
        tail += piece;
        for (std::size_t at; (at = tail.find(kReady)) != std::string::npos;) {
          tail.erase(0, at + kReady.size());
          WriteAll(master, kPgDnKey);
        }
        if (tail.size() > kReady.size()) tail.erase(0, tail.size() - kReady.size());
      });
  f.error = run.error;
  if (!f.error.empty()) return f;
  const std::string& message = run.report;
  if (!run.succeeded || message.empty() || message[0] != 'T') {
    f.error = message.empty() ? "the child failed" : message.substr(1);
    return f;
  }
  for (std::size_t at = 1; at < message.size();) {
    std::size_t end = message.find('\n', at);
    f.us.push_back(std::stoll(message.substr(at, end - at)));
    at = end + 1;
  }
  return f;
}

// --- the window ---

// A private X server for the run, when no display is named.
class PrivateXvfb {
 public:
  bool Start(std::string& display) {
    int ends[2];
    if (::pipe(ends) != 0) return false;
    platform::UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 3);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string a0 = "Xvfb", a1 = "-displayfd", a2 = "3", a3 = "-screen", a4 = "0",
                a5 = "1920x1200x24", a6 = "-nolisten", a7 = "tcp";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(),
                    a5.data(), a6.data(), a7.data(), nullptr};
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.reset();
    if (rc != 0) {
      pid_ = 0;
      return false;
    }
    std::string number;
    char c;
    while (::read(readEnd.get(), &c, 1) == 1 && c != '\n') number += c;
    if (number.empty()) return false;
    display = ":" + number;
    return true;
  }
  ~PrivateXvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = 0;
};

Figures MeasureWindow(const std::string& path, int scale, const std::string& where) {
  Figures f;
  f.what = "window    WindowConsole, scale " + std::to_string(scale) + " (" +
           std::to_string(640 * scale) + "x" + std::to_string(400 * scale) +
           "), SDL software path, " + where;
  platform::WindowOptions options;
  options.scale = scale;
  options.mouse = false;
  std::string error;
  std::unique_ptr<platform::WindowConsole> window = platform::WindowConsole::Open(options, &error);
  if (window == nullptr) {
    f.error = error;
    return f;
  }
  auto v = std::make_unique<ViewerStack>(*window);
  if (!v->Load(path)) {
    f.error = "the document did not load";
    return f;
  }
  v->machine.Flush();
  // What the window brings at its start (being shown, exposed) is dealt with first.
  SDL_Delay(200);
  while (window->WaitEvent(0)) {}
  for (int i = 0; i < kWarmUp + kTurns; ++i) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_PAGEDOWN;
    key.key.keysym.sym = SDLK_PAGEDOWN;
    SDL_PushEvent(&key);
    const std::int64_t us = Turn(*v);
    if (us < 0) {
      f.error = "the key read was not PgDn";
      return f;
    }
    if (i >= kWarmUp) f.us.push_back(us);
  }
  if (window->Place().scale != scale) f.error = "the window did not open at its scale";
  return f;
}

// --- the figures ---

struct Spread {
  double median = 0, p90 = 0, min = 0, max = 0;
};

Spread SpreadOf(std::vector<std::int64_t> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  auto ms = [](std::int64_t us) { return static_cast<double>(us) / 1000.0; };
  s.median = ms(v[v.size() / 2]);
  s.p90 = ms(v[v.size() * 9 / 10]);
  s.min = ms(v.front());
  s.max = ms(v.back());
  return s;
}

void PrintFigures(const Figures& f) {
  std::printf("  %s\n", f.what.c_str());
  if (!f.error.empty()) {
    std::printf("      not measured: %s\n", f.error.c_str());
    return;
  }
  Spread s = SpreadOf(f.us);
  std::printf("      median %.3f ms  (p90 %.3f, min %.3f, max %.3f)\n", s.median, s.p90, s.min,
              s.max);
}

}  // namespace
}  // namespace vexo

int main() {
  using namespace vexo;
  Document doc;
  std::printf(
      "One PageDown from the key to the presented frame: full-screen main window over a"
      " %zu-line section, %d turns each (after %d to warm up), same run\n",
      kSectionLines, kTurns, kWarmUp);
  // The terminal first: forkpty while the process has one thread.
  Figures terminal = MeasureTerminal(doc.path);
  PrintFigures(terminal);

  PrivateXvfb xvfb;
  std::string where;
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') {
    where = std::string("X display ") + display;
  } else if (std::string name; xvfb.Start(name)) {
    ::setenv("DISPLAY", name.c_str(), 1);
    where = "private Xvfb " + name;
  } else {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    where = "SDL's offscreen driver (no X server)";
  }
  std::vector<Figures> windows;
  for (int scale : {1, 2, 3}) {
    windows.push_back(MeasureWindow(doc.path, scale, where));
    PrintFigures(windows.back());
  }

  const Figures& scale2 = windows[1];
  if (terminal.error.empty() && scale2.error.empty()) {
    const double t = SpreadOf(terminal.us).median, w = SpreadOf(scale2.us).median;
    const double ratio = w / t;
    bench::PrintRatio("window (scale 2) / terminal", ratio, kRatioGoal);
    std::printf("  window at scale 2: %.3f ms (goal: under %.0f ms)%s\n", w, kScale2GoalMs,
                w < kScale2GoalMs ? "" : "  ** MISSED **");
  }
  return 0;
}
