// Viewer figures, each against a peer measured in the same run:
//   - the terminal bytes of one PageDown (and one LineDown) in the full-screen
//     main window over a 100000-line section, with the real TerminalConsole
//     (ncursesw) on a pseudo-terminal, against the bytes of a full repaint of
//     the screen (the first Present), for each terminal type installed;
//   - the CPU time of PageDown, PageUp, LineDown and Home on the headless
//     console for sections of 1000, 10000 and 100000 lines, against the same
//     command on the 1000-line section: the commands must not depend on the
//     section's size.
//
// The measured part runs in a child on a pseudo-terminal of its own
// (bench/pty_child.h); the parent counts every byte. After each Present the
// child writes a marker (an APC string, which ncurses never sends) on the
// same terminal, so the parent can split the byte stream Present by Present;
// the markers' own bytes are not counted. The child reports failures over a
// pipe.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_units.h"
#include "bench/pty_child.h"
#include "bench/viewer_stack.h"
#include "document/section_loader.h"
#include "document/topic_index.h"
#include "kit/window_kit.h"
#include "platform/console.h"
#include "platform/dos/text_file.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"
#include "platform/memory/stack_meter.h"
#include "platform/sound/speaker.h"
#include "platform/sound/speaker_unit.h"
#include "platform/terminal/terminal_console.h"
#include "platform/unique_fd.h"
#include "shell/message_boxes.h"
#include "viewer/viewer.h"

namespace vexo {
namespace {

using bench::SectionText;
using bench::ViewerStack;

constexpr std::size_t kSectionSizes[] = {1000, 10000, 100000};
constexpr std::size_t kTerminalSectionLines = 100000;
constexpr int kTerminalCommands = 1000;  // PageDowns, then as many LineDowns
constexpr std::string_view kMarker = "\x1b_vexo-bench\x1b\\";

// --- the documents ---

struct Documents {
  std::filesystem::path dir;
  std::map<std::size_t, std::string> paths;  // section lines -> document file

  Documents() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-vbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    for (std::size_t lines : kSectionSizes) {
      std::string path = (dir / ("main" + std::to_string(lines) + ".doc")).string();
      std::string text = SectionText(lines);
      std::FILE* f = std::fopen(path.c_str(), "wb");
      if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
      std::fclose(f);
      paths[lines] = path;
    }
  }
  ~Documents() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Documents& TheDocuments() {
  static Documents documents;
  return documents;
}

// --- terminal bytes ---

// Passes everything to the terminal and writes the marker after each Present.
class MarkingConsole final : public platform::Console {
 public:
  explicit MarkingConsole(platform::Console& inner) : inner_(inner) {}

  static void Mark() {
    std::string_view s = kMarker;
    while (!s.empty()) {
      ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) std::_Exit(3);
      s.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  void Present(const platform::TextScreen& screen) override {
    inner_.Present(screen);
    Mark();
  }
  std::optional<platform::InputEvent> WaitEvent(int timeoutMs) override {
    return inner_.WaitEvent(timeoutMs);
  }
  platform::ShiftState Shift() const override { return inner_.Shift(); }
  bool HasMouse() const override { return inner_.HasMouse(); }
  std::uint64_t NowMs() override { return inner_.NowMs(); }
  void SleepMs(int ms) override { inner_.SleepMs(ms); }
  void Bell() override { inner_.Bell(); }
  void SuspendForChild() override { inner_.SuspendForChild(); }
  void ResumeAfterChild() override { inner_.ResumeAfterChild(); }

 private:
  platform::Console& inner_;
};

[[noreturn]] void ReportAndExit(int fd, const std::string& message, int code) {
  [[maybe_unused]] ssize_t n = ::write(fd, message.data(), message.size());
  std::_Exit(code);
}

// The child: takes the pty over, presents the first page, then PageDown and
// LineDown kTerminalCommands times each, one Present per command.
[[noreturn]] void RunTerminalChild(const char* term, const std::string& path, int report) {
  ::setenv("TERM", term, 1);
  ::unsetenv("NO_COLOR");
  platform::TerminalOptions options;
  options.mouse = false;          // no pointer: the figures are the text's alone
  options.kittyKeyboard = false;  // nobody answers the query on this pty
  std::string error;
  std::unique_ptr<platform::TerminalConsole> terminal =
      platform::TerminalConsole::Open(options, &error);
  if (terminal == nullptr) ReportAndExit(report, error, 2);
  MarkingConsole::Mark();  // the end of what Open sent
  {
    MarkingConsole console(*terminal);
    auto stack = std::make_unique<ViewerStack>(console);
    if (!stack->Load(path)) {
      terminal.reset();
      ReportAndExit(report, "the document did not load", 2);
    }
    stack->machine.Flush();
    for (int i = 0; i < kTerminalCommands; ++i) {
      stack->viewer.PageDown(stack->window);
      stack->machine.Flush();
    }
    for (int i = 0; i < kTerminalCommands; ++i) {
      stack->viewer.LineDown(stack->window);
      stack->machine.Flush();
    }
  }
  terminal.reset();
  ReportAndExit(report, "", 0);
}

struct TerminalFigures {
  std::string term;
  int columns = 0, rows = 0;
  std::string error;          // empty when measured
  std::size_t openBytes = 0;  // taking the terminal over
  std::size_t fullBytes = 0;  // the first Present: the whole screen
  std::vector<std::size_t> pageDown, lineDown;
};

TerminalFigures MeasureTerminal(const char* term, int columns, int rows) {
  TerminalFigures fig;
  fig.term = term;
  fig.columns = columns;
  fig.rows = rows;
  const std::string& path = TheDocuments().paths.at(kTerminalSectionLines);
  std::string bytes;
  bench::PtyRun run = bench::RunInPty(
      columns, rows, [&](int report) { RunTerminalChild(term, path, report); },
      [&](std::string_view piece, int) { bytes += piece; });
  fig.error = run.error;
  if (fig.error.empty() && !run.succeeded) {
    fig.error = run.report.empty() ? "the child failed" : run.report;
  }
  if (!fig.error.empty()) return fig;

  std::vector<std::size_t> segments;
  std::size_t from = 0;
  for (std::size_t at; (at = bytes.find(kMarker, from)) != std::string::npos;
       from = at + kMarker.size()) {
    segments.push_back(at - from);
  }
  const std::size_t expected = 2 + 2 * kTerminalCommands;
  if (segments.size() != expected) {
    fig.error =
        "found " + std::to_string(segments.size()) + " markers, not " + std::to_string(expected);
    return fig;
  }
  fig.openBytes = segments[0];
  fig.fullBytes = segments[1];
  fig.pageDown.assign(segments.begin() + 2, segments.begin() + 2 + kTerminalCommands);
  fig.lineDown.assign(segments.begin() + 2 + kTerminalCommands, segments.end());
  return fig;
}

struct Spread {
  std::size_t median = 0, min = 0, max = 0;
  double mean = 0;
};

Spread SpreadOf(std::vector<std::size_t> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = v[v.size() / 2];
  s.min = v.front();
  s.max = v.back();
  double sum = 0;
  for (std::size_t x : v) sum += static_cast<double>(x);
  s.mean = sum / static_cast<double>(v.size());
  return s;
}

void PrintTerminalFigures(const std::vector<TerminalFigures>& all) {
  std::printf(
      "Terminal bytes: TerminalConsole (ncursesw) on a pseudo-terminal, full-screen main"
      " window (78x23 interior), %zu-line section, %d commands each\n",
      kTerminalSectionLines, kTerminalCommands);
  for (const TerminalFigures& f : all) {
    std::printf("  TERM=%s, %dx%d terminal:", f.term.c_str(), f.columns, f.rows);
    if (!f.error.empty()) {
      std::printf(" not measured (%s)\n", f.error.c_str());
      continue;
    }
    Spread pd = SpreadOf(f.pageDown);
    Spread ld = SpreadOf(f.lineDown);
    const double full = static_cast<double>(f.fullBytes);
    std::printf(" Open %zu bytes, full repaint (first Present) %zu bytes\n", f.openBytes,
                f.fullBytes);
    std::printf(
        "    PageDown  median %6zu bytes (min %zu, max %zu, mean %.0f) = %.2fx full"
        " repaint\n",
        pd.median, pd.min, pd.max, pd.mean, static_cast<double>(pd.median) / full);
    std::printf(
        "    LineDown  median %6zu bytes (min %zu, max %zu, mean %.0f) = %.2fx full"
        " repaint\n",
        ld.median, ld.min, ld.max, ld.mean, static_cast<double>(ld.median) / full);
  }
  std::printf("\n");
  std::fflush(stdout);
}

// --- CPU time per command on the headless console ---

// The headless viewer of each section size, made once.
struct HeadlessViewer {
  platform::HeadlessConsole console;
  ViewerStack stack{console};
};

HeadlessViewer& Headless(std::size_t lines) {
  static std::map<std::size_t, std::unique_ptr<HeadlessViewer>> viewers;
  auto& v = viewers[lines];
  if (v == nullptr) {
    v = std::make_unique<HeadlessViewer>();
    if (!v->stack.Load(TheDocuments().paths.at(lines))) std::abort();
    v->console.SetMouse(false);
  }
  return *v;
}

constexpr std::size_t kPage = 23;

// One command per iteration, read from the scripted keyboard and carried out
// by the command loop; each includes the Presents of the keyboard wait before
// it (two: before and after the key arrives).
// The window is put back to a start position (a pointer assignment) when the
// next command would reach the section's end, so every command moves.
void RunCommand(benchmark::State& state, platform::KeyWord key, Command command) {
  const std::size_t lines = static_cast<std::size_t>(state.range(0));
  HeadlessViewer& hv = Headless(lines);
  ViewerStack& v = hv.stack;
  DocWindow& w = v.window;
  const std::vector<TextLine*>& nodes = v.nodes;
  const std::size_t n = nodes.size();
  TextLine* start = nodes.front();
  std::size_t steps = 0;
  switch (command) {
    case Command::kPageDown: steps = (n - 2 * kPage) / kPage; break;
    case Command::kPageUp:
      start = nodes[n - kPage];
      steps = (n - 2 * kPage) / kPage;
      break;
    case Command::kLineDown: steps = n - 2 * kPage; break;
    default: break;
  }
  TextLine* middle = nodes[n / 2];
  w.topLine = start;
  std::size_t done = 0;
  const int presentsBefore = hv.console.PresentCount();
  for (auto _ : state) {
    if (command == Command::kScrollToTop) {
      w.topLine = middle;
    } else if (done++ == steps) {
      w.topLine = start;
      done = 1;
    }
    hv.console.PushKey(key);
    v.viewer.DispatchCommand(w);
  }
  const int presents = hv.console.PresentCount() - presentsBefore;
  if (presents < static_cast<int>(state.iterations()) || v.messages != 0 || w.closed) {
    state.SkipWithError("the commands did not run as expected");
  }
  state.counters["lines"] = static_cast<double>(n);
}

void PageDown(benchmark::State& state) {
  RunCommand(state, platform::keys::kPgDn, Command::kPageDown);
}
void PageUp(benchmark::State& state) { RunCommand(state, platform::keys::kPgUp, Command::kPageUp); }
void LineDown(benchmark::State& state) {
  RunCommand(state, platform::keys::kDown, Command::kLineDown);
}
void Home(benchmark::State& state) {
  RunCommand(state, platform::keys::kHome, Command::kScrollToTop);
}

void SectionSizes(benchmark::internal::Benchmark* b) {
  for (std::size_t lines : kSectionSizes) b->Arg(static_cast<std::int64_t>(lines));
  b->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(PageDown)->Apply(SectionSizes);
BENCHMARK(PageUp)->Apply(SectionSizes);
BENCHMARK(LineDown)->Apply(SectionSizes);
BENCHMARK(Home)->Apply(SectionSizes);

// Prints as usual and keeps each benchmark's median CPU time for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that a log stays readable.
  SummaryReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      seconds[run.run_name.function_name + "/" + run.run_name.args] =
          run.GetAdjustedCPUTime() * bench::TimeUnitSeconds(run.time_unit);
    }
  }

  std::map<std::string, double> seconds;
};

void PrintSummary(const SummaryReporter& reporter) {
  std::printf("\nViewer commands on the headless console (median CPU time of 5, same run)\n");
  std::printf("  %-9s", "command");
  for (std::size_t lines : kSectionSizes) std::printf(" %10zu lines", lines);
  std::printf("   10000/1000  100000/1000\n");
  for (const char* name : {"PageDown", "PageUp", "LineDown", "Home"}) {
    double t[std::size(kSectionSizes)] = {};
    bool all = true;
    for (std::size_t i = 0; i < std::size(kSectionSizes); ++i) {
      auto it = reporter.seconds.find(std::string(name) + "/" + std::to_string(kSectionSizes[i]));
      if (it == reporter.seconds.end()) {
        all = false;
        continue;
      }
      t[i] = it->second;
    }
    if (!all) continue;
    std::printf("  %-9s", name);
    for (double s : t) std::printf(" %13.2f us", s * 1e6);
    const double mid = t[1] / t[0], big = t[2] / t[0];
    std::printf("   %9.2fx  %10.2fx%s\n", mid, big, big < 1.5 ? "" : "  ** NOT FLAT **");
  }
}

}  // namespace
}  // namespace vexo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vexo::TheDocuments();  // written before anything is measured
  // The terminal figures first: forkpty while the process has one thread.
  std::vector<vexo::TerminalFigures> terminal;
  for (const char* term : {"xterm-256color", "xterm-direct"}) {
    terminal.push_back(
        vexo::MeasureTerminal(term, vexo::platform::kScreenColumns, vexo::platform::kScreenRows));
    terminal.push_back(vexo::MeasureTerminal(term, 120, 40));
  }
  vexo::PrintTerminalFigures(terminal);
  vexo::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  vexo::PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
