// Export speed: a 10 MB section written to a file against `cp` of the same
// bytes (goal: at most 2x), the same export made in memory, and a 10,000-line
// window; the command menu opened and closed.
//
// The section is made once per run on the heap, in stored form (runs of
// blanks as tabs, as the loader keeps them), with buttons and alternate-colour
// text on some lines.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_units.h"
#include "commands/command_menu.h"
#include "commands/export_window.h"
#include "document/document_format.h"
#include "document/text_line.h"
#include "kit/window_kit.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"

// Times the export of text sections and the opening of the command menu, then prints a summary.
// One Fixture, built on the first call of TheFixture(), holds the heap, the line lists made from
// it and a temporary directory, and the export and cp benchmarks share it. The medians of the
// registered benchmarks reach PrintSummary through the reporter. PrintSummary then times export
// and cp once more by itself, in pairs, so it needs the fixture to be still alive.
extern char** environ;

namespace vexo {
namespace {

constexpr std::size_t kSectionBytes = 10u << 20;
constexpr int kWindowLines = 10000;

std::string MakeLine(std::mt19937& rng, int n) {
  static const char* const kWords[] = {"the",  "reader", "window", "shows",    "topic", "button",
                                       "text", "of",     "a",      "document", "line",  "export"};
  std::string line = n % 7 == 0 ? "\t\t" : n % 3 == 0 ? "    " : "";
  const int words = 8 + static_cast<int>(rng() % 20);
  for (int w = 0; w < words; ++w) {
    if (w > 0) line += (w % 5 == 0) ? "        " : " ";
    line += kWords[rng() % 12];
  }
  if (n % 5 == 0) line += " ~BUTTON:Topic TEXT:see the topic~ and ~Other~";
  // The literal is in two pieces because a hex escape takes every hex digit after it: written as
  // one, \x01 followed by the "a" of "alternate" would become the single character 0x1a.
  if (n % 11 == 0)
    line =
        "\x01"
        "alternate\x01 " +
        line;
  // The cut comes last so that the limit covers the prefix and the buttons too.
  if (line.size() > 250) line.resize(250);
  return line;
}

// A doubly linked list whose nodes belong to the heap it was made from. `bytes` adds up the stored
// text only, without node overhead or line ends.
struct Section {
  TextLine* first = nullptr;
  std::size_t bytes = 0;
  int lines = 0;
};

// Adds lines until either limit is reached; the last line may carry `bytes` past its limit. The
// generator starts from the same seed at each call, so runs are comparable and both of the
// fixture's sections begin with the same lines.
Section MakeSection(platform::Heap& heap, std::size_t bytes, int maxLines) {
  std::mt19937 rng(42);
  Section s;
  TextLine* last = nullptr;
  while (s.bytes < bytes && s.lines < maxLines) {
    const Str255 stored = EntabLine(MakeLine(rng, s.lines));
    TextLine* node = MakeTextLine(stored.view(), heap);
    // With no node to be had, the section ends here, shorter than asked but still a complete list.
    if (node == nullptr) break;
    node->next = nullptr;
    node->prev = last;
    (last != nullptr ? last->next : s.first) = node;
    last = node;
    s.bytes += stored.size();
    ++s.lines;
  }
  return s;
}

struct Fixture {
  // mkdtemp() writes the final name over the X's, hence the writable string. A failure aborts,
  // since no benchmark could run without its files.
  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-export-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    // Each section is bound by one limit; the other is set out of reach, here 2^30 lines, and
    // below the largest size_t.
    big = MakeSection(heap, kSectionBytes, 1 << 30);  // 10 MB of stored text
    window = MakeSection(heap, ~std::size_t{0}, kWindowLines);
    // What the export writes, as a file for cp to copy.
    exported = ExportText("Big", big.first, ExportTarget::kDiskFile);
    source = (dir / "source.txt").string();
    // WriteExportFile returns the reason for a failure, so an empty string means success.
    if (!WriteExportFile(source, "Big", big.first).empty()) std::abort();
  }
  ~Fixture() {
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // Declared first, so it exists before the constructor's body fills the sections and is destroyed
  // after the other members.
  platform::Heap heap{64u << 20};
  std::filesystem::path dir;
  Section big, window;
  std::string exported, source;
};

Fixture& TheFixture() {
  static Fixture fx;
  return fx;
}

// Each pass writes to the same path, so the directory holds one export however many passes are
// run.
void ExportBigSection(benchmark::State& state) {
  Fixture& fx = TheFixture();
  const std::string out = (fx.dir / "export.txt").string();
  for (auto _ : state) {
    const std::string reason = WriteExportFile(out, "Big", fx.big.first);
    if (!reason.empty()) state.SkipWithError(reason.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.exported.size()));
}

// The same export made in memory: what the export costs before the system
// writes it.
void ExportBigSectionInMemory(benchmark::State& state) {
  Fixture& fx = TheFixture();
  for (auto _ : state) {
    // The returned string is a temporary, so its release is timed along with its making.
    benchmark::DoNotOptimize(ExportText("Big", fx.big.first, ExportTarget::kDiskFile));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.exported.size()));
}

void CpSameBytes(benchmark::State& state) {
  Fixture& fx = TheFixture();
  const std::string out = (fx.dir / "copy.txt").string();
  // The array borrows the characters of `fx.source` and `out`, which both outlive the loop, and
  // ends in the null that posix_spawnp() needs.
  const char* argv[] = {"cp", fx.source.c_str(), out.c_str(), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("cp cannot start");
      // Without a child the loop must be left: `pid` is still 0, and waitpid() takes 0 to mean any
      // child of the process group.
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.exported.size()));
}

void ExportWindowOf10000Lines(benchmark::State& state) {
  Fixture& fx = TheFixture();
  const std::string out = (fx.dir / "window.txt").string();
  for (auto _ : state) { WriteExportFile(out, "Window", fx.window.first); }
}

// Builds the menu, shows the main box and closes it again (Esc).
void OpenAndCloseMenu(benchmark::State& state) {
  platform::HeadlessConsole console;
  platform::Machine machine(console);
  platform::Heap heap(1u << 20);
  platform::WindowKit kit(machine, heap);
  for (auto _ : state) {
    // Esc is queued before the call, one for each pass, because this same thread then runs the
    // menu and could not press a key.
    console.PushKey(platform::keys::kEsc);
    benchmark::DoNotOptimize(RunCommandMenu(kit, heap));
  }
  if (console.PresentCount() == 0) state.SkipWithError("the menu was never shown");
}

// The repetitions make the library report a median as well, and that is the run MedianReporter
// keeps.
BENCHMARK(ExportBigSection)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ExportBigSectionInMemory)->Unit(benchmark::kMillisecond)->Repetitions(5);
// The CPU time is this process's own and leaves out cp's work in the child; the summary uses real
// time, which includes the wait.
BENCHMARK(CpSameBytes)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ExportWindowOf10000Lines)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(OpenAndCloseMenu)->Unit(benchmark::kMicrosecond)->Repetitions(5);

using SummaryReporter = bench::MedianReporter;

// Export and cp one after the other, in pairs: the ratio of each pair, so
// that a busy machine's drift stays out of the figure.
constexpr int kPairs = 15;

void PrintSummary(const SummaryReporter& r) {
  auto get = [&](const char* name) { return r.Of(name); };
  const Fixture& fx = TheFixture();
  const double mb = static_cast<double>(fx.exported.size()) / 1e6;
  // A benchmark left out by a filter reads as 0, and the test below then drops the comparison.
  // With medians of 10 ms and 8 ms the ratio is 1.25x, inside the goal.
  const double exp = get("ExportBigSection"), cp = get("CpSameBytes");
  std::printf("\nExport summary (medians of 5, same run)\n");
  std::printf("  section: %.1f MB written, %d lines\n", mb, fx.big.lines);
  if (exp > 0 && cp > 0) {
    std::printf("  export to a file  %8.2f ms  %7.0f MB/s\n", exp * 1e3, mb / exp);
    std::printf("  made in memory    %8.2f ms  %7.0f MB/s\n", get("ExportBigSectionInMemory") * 1e3,
                mb / get("ExportBigSectionInMemory"));
    std::printf("  cp of the bytes   %8.2f ms  %7.0f MB/s\n", cp * 1e3, mb / cp);
    bench::PrintRatio("export / cp (medians)", exp / cp, 2.0);
  }
  const std::string out = (fx.dir / "paired.txt").string();
  const std::string copy = (fx.dir / "paired-copy.txt").string();
  // In both lambdas the work stands before `&& ok`, so it is still done after a failure and one
  // failed run, even a warm-up, keeps `ok` false to the end.
  bool ok = true;
  const bench::PairedTimes paired =
      bench::TimeInPairs([&] { ok = WriteExportFile(out, "Big", fx.big.first).empty() && ok; },
                         [&] {
                           ok = bench::RunQuietly({"cp", fx.source, copy}) && ok;
                         },
                         kPairs);
  if (ok) {
    std::printf("  in %d pairs: export %.2f ms, cp %.2f ms\n", kPairs, paired.aSeconds * 1e3,
                paired.bSeconds * 1e3);
    bench::PrintRatio("export / cp (pairs)", paired.ratio, 2.0);
  } else {
    // A failed run may end early, so its times would give a meaningless ratio and none is printed.
    std::printf("  export / cp (pairs): ** MISSED ** (a run failed)\n");
  }
  std::printf("  export of a %d-line window: %.2f ms\n", kWindowLines,
              get("ExportWindowOf10000Lines") * 1e3);
  std::printf("  command menu built, shown and erased: %.1f us\n", get("OpenAndCloseMenu") * 1e6);
}

}  // namespace
}  // namespace vexo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Comes after the argument check, so a mistyped option ends the program before the files are
  // made, and before the benchmarks, so that none of them pays for building it.
  vexo::TheFixture();
  vexo::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  vexo::PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
