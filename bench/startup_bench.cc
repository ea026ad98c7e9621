// How long a reader waits, measured on the real programs in a pseudo-terminal
// of 80x25 against less on the same file in the same run:
//   - the first screen of a large document (about 40 MB): from the start of
//     the program until its first line is on the terminal;
//   - following a topic: from Enter on the first button until the topic's
//     text is on the terminal (for less, the nearest thing: a search that
//     brings the same line onto the screen);
// each for vexo with its opening animation and without it.
//
// The programs write to the pty; the parent reads the master side and looks
// for a marker text in the byte stream.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kFirstMark = "FIRSTSCREENMARK";
constexpr std::string_view kTopicMark = "TOPICTEXTMARK";
constexpr std::size_t kFillerLines = 600000;  // ~40 MB of text
constexpr int kWaitMs = 20000;

// The document: MAIN with one button, a huge section, and the target topic
// at the end, so that building the topic index reads the whole file.
const fs::path& Document() {
  static const fs::path path = [] {
    fs::path dir = fs::temp_directory_path() / ("vexo-startup-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path doc = dir / "BIG.DOC";
    std::ofstream out(doc, std::ios::binary);
    out << kFirstMark << " ~Target~\n.END: MAIN\n.TOPIC: Filler\n";
    const std::string line(66, 'x');
    for (std::size_t i = 0; i < kFillerLines; ++i) out << line << '\n';
    out << ".END: Filler\n.TOPIC: Target\n" << kTopicMark << "\n.END: Target\n";
    return doc;
  }();
  return path;
}

// One program on a fresh pty: started, read, ended.
class PtyProgram {
 public:
  PtyProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    pid_ = forkpty(&master, nullptr, nullptr, &ws);
    master_.reset(master);
    if (pid_ == 0) {
      for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }

  // Reads until `mark` has come (true) or the time is up. The primary
  // device attributes query is answered as a terminal answers it, so that a
  // program waiting for the reply goes on at once.
  bool WaitFor(std::string_view mark) {
    const auto until = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (Clock::now() < until) {
      if (seen_.find(mark) != std::string::npos) {
        seen_.clear();
        return true;
      }
      pollfd p{master_.get(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[65536];
      ssize_t n = ::read(master_.get(), buf, sizeof buf);
      if (n <= 0) return false;
      const std::string_view got(buf, static_cast<std::size_t>(n));
      if (got.find("\x1b[c") != std::string_view::npos) Type("\x1b[?62;22c");
      seen_.append(got);
      // Only the tail can still hold the start of a mark.
      if (seen_.size() > (1u << 20)) seen_.erase(0, seen_.size() - 4096);
    }
    return false;
  }
  void Type(std::string_view bytes) {
    [[maybe_unused]] ssize_t n = ::write(master_.get(), bytes.data(), bytes.size());
  }

 private:
  pid_t pid_ = -1;
  vexo::platform::UniqueFd master_;
  std::string seen_;
};

struct Times {
  double firstMs = 0, followMs = 0;
};

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::optional<Times> RunVexo(bool animation) {
  std::vector<std::string> env = {"TERM=xterm-256color", "VEXO_NO_MOUSE=1"};
  if (!animation) env.push_back("VEXO_NO_ANIMATION=1");
  const auto start = Clock::now();
  PtyProgram p({VEXO_BINARY, Document().string()}, env);
  if (!p.started() || !p.WaitFor(kFirstMark)) return std::nullopt;
  Times t;
  t.firstMs = MsSince(start);
  const auto enter = Clock::now();
  p.Type("\r");
  if (!p.WaitFor(kTopicMark)) return std::nullopt;
  t.followMs = MsSince(enter);
  return t;
}

std::optional<Times> RunLess() {
  const auto start = Clock::now();
  PtyProgram p({"less", Document().string()}, {"TERM=xterm-256color", "LESS=", "LESSOPEN="});
  if (!p.started() || !p.WaitFor(kFirstMark)) return std::nullopt;
  Times t;
  t.firstMs = MsSince(start);
  const auto search = Clock::now();
  // The pattern differs from the mark, so that its echo is not taken for it.
  p.Type("/TOPICTEXT.ARK\r");
  if (!p.WaitFor(kTopicMark)) return std::nullopt;
  t.followMs = MsSince(search);
  return t;
}

void Reader(benchmark::State& state) {
  const bool animation = state.range(0) != 0;
  Times vexo, less;
  int runs = 0;
  for (auto _ : state) {
    std::optional<Times> v = RunVexo(animation);
    std::optional<Times> l = RunLess();
    if (!v || !l) {
      state.SkipWithError(!v ? "vexo did not show the marks" : "less did not show the marks");
      return;
    }
    state.SetIterationTime((v->firstMs + v->followMs) / 1000.0);
    vexo.firstMs += v->firstMs;
    vexo.followMs += v->followMs;
    less.firstMs += l->firstMs;
    less.followMs += l->followMs;
    ++runs;
  }
  if (runs == 0) return;
  state.counters["first_ms"] = vexo.firstMs / runs;
  state.counters["less_first_ms"] = less.firstMs / runs;
  state.counters["first_vs_less"] = vexo.firstMs / less.firstMs;
  state.counters["follow_ms"] = vexo.followMs / runs;
  state.counters["less_follow_ms"] = less.followMs / runs;
  state.counters["follow_vs_less"] = vexo.followMs / less.followMs;
}

BENCHMARK(Reader)
    ->ArgName("animation")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::system("command -v less > /dev/null 2>&1") != 0) {
    std::puts("startup_bench: less is not installed (scripts/deps.sh test installs it)");
    return 0;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Document().parent_path(), ec);
  return 0;
}
