// Three document shapes that once cost far more than their size, each against
// the plain shape it must keep up with, measured in the same run:
//   - hidden lines: PageDown and LineDown in the main window when a million
//     "." lines (from an included file) lie within the next page, against the
//     same commands over a section without them;
//   - directive lines: BuildTopicIndex over 40 MB made mostly of ".COMMENT:"
//     lines, against 40 MB of plain text with the same topics;
//   - includes: LoadSection of a section of 2000 ".INCLUDE:" lines of a
//     10-line file, against the same 20000 lines inline.
// The documents are generated once per run in a temporary directory.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_units.h"
#include "bench/silent_boxes.h"
#include "bench/viewer_stack.h"
#include "document/section_loader.h"
#include "document/topic_index.h"
#include "platform/dos/text_file.h"
#include "platform/headless/headless_console.h"
#include "platform/memory/heap.h"

namespace vexo {
namespace {

constexpr std::size_t kHiddenLines = 1000000;
constexpr std::size_t kShownLines = 200;
constexpr std::size_t kIndexBytes = 40u << 20;
constexpr int kIndexTopics = 64;
constexpr int kIncludes = 2000;
constexpr int kPartLines = 10;

std::string ProseLine(std::size_t i) {
  return "Line " + std::to_string(i) + " of the topic, with words to read and to search.";
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
  std::fclose(f);
}

struct Documents {
  std::filesystem::path dir;
  std::string hidden, shown, directives, plain, includes, inlined;

  Documents() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-sbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    WriteHidden();
    WriteIndexed();
    WriteIncludes();
  }
  ~Documents() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // MAIN: half the shown lines, the include of the "." lines, the other half.
  // The peer has the same shown lines and nothing between them.
  void WriteHidden() {
    std::string dots;
    dots.reserve(kHiddenLines * 2);
    for (std::size_t i = 0; i < kHiddenLines; ++i) dots += ".\n";
    WriteFile(dir / "dots.txt", dots);
    std::string first, second;
    for (std::size_t i = 0; i < kShownLines / 2; ++i) first += ProseLine(i) + "\n";
    for (std::size_t i = kShownLines / 2; i < kShownLines; ++i) second += ProseLine(i) + "\n";
    hidden = (dir / "hidden.doc").string();
    shown = (dir / "shown.doc").string();
    WriteFile(hidden, first + ".INCLUDE: " + (dir / "dots.txt").string() + "\n" + second);
    WriteFile(shown, first + second);
  }

  // The same topics in both, every section filled to the same size.
  void WriteIndexed() {
    std::string d, p;
    const std::size_t perTopic = kIndexBytes / kIndexTopics;
    for (int t = 1; t <= kIndexTopics; ++t) {
      std::string head = ".TOPIC: Topic " + std::to_string(t) + "\n";
      d += head;
      p += head;
      std::size_t dEnd = d.size() + perTopic, pEnd = p.size() + perTopic;
      for (std::size_t i = 0; d.size() < dEnd; ++i) {
        d += ".COMMENT: note " + std::to_string(i) + " on the topic, kept for the authors\n";
      }
      for (std::size_t i = 0; p.size() < pEnd; ++i) p += ProseLine(i) + "\n";
    }
    directives = (dir / "directives.doc").string();
    plain = (dir / "plain.doc").string();
    WriteFile(directives, d);
    WriteFile(plain, p);
  }

  void WriteIncludes() {
    std::string part;
    for (int i = 0; i < kPartLines; ++i) part += ProseLine(static_cast<std::size_t>(i)) + "\n";
    std::filesystem::path partPath = dir / "part.txt";
    WriteFile(partPath, part);
    std::string withIncludes, withLines;
    for (int i = 0; i < kIncludes; ++i) {
      withIncludes += ".INCLUDE: " + partPath.string() + "\n";
      withLines += part;
    }
    includes = (dir / "includes.doc").string();
    inlined = (dir / "inline.doc").string();
    WriteFile(includes, withIncludes);
    WriteFile(inlined, withLines);
  }
};

Documents& TheDocuments() {
  static Documents documents;
  return documents;
}

using bench::SilentBoxes;

// --- hidden lines ---

// The full-screen main window of a document's MAIN section on the headless
// console, as the shell makes it, and the place each scroll starts from: the
// page whose last rows lie just before the hidden lines.
struct MainWindow {
  explicit MainWindow(const std::string& path) {
    if (!stack.Load(path)) std::abort();
    TextLine* line = stack.window.firstLine;
    for (std::size_t i = 0; i + 10 < kShownLines / 2; ++i) line = line->next;
    start = line;
    console.SetMouse(false);
  }

  platform::HeadlessConsole console;
  bench::ViewerStack stack{console, 512u << 20};
  TextLine* start = nullptr;
};

MainWindow& Window(bool hidden) {
  static std::map<bool, std::unique_ptr<MainWindow>> windows;
  auto& w = windows[hidden];
  if (w == nullptr) {
    const Documents& docs = TheDocuments();
    w = std::make_unique<MainWindow>(hidden ? docs.hidden : docs.shown);
  }
  return *w;
}

// One scroll command from the start position, which is put back before each.
void Scroll(benchmark::State& state, bool hidden, bool page) {
  MainWindow& w = Window(hidden);
  DocWindow& window = w.stack.window;
  for (auto _ : state) {
    window.topLine = w.start;
    if (page) {
      w.stack.viewer.PageDown(window);
    } else {
      w.stack.viewer.LineDown(window);
    }
  }
  if (w.stack.messages != 0 || window.topLine == w.start) state.SkipWithError("did not scroll");
}

void PageDownShown(benchmark::State& state) { Scroll(state, false, true); }
void PageDownHidden(benchmark::State& state) { Scroll(state, true, true); }
void LineDownShown(benchmark::State& state) { Scroll(state, false, false); }
void LineDownHidden(benchmark::State& state) { Scroll(state, true, false); }

// --- directive lines and includes ---

void BuildIndexOf(benchmark::State& state, const std::string& path) {
  SilentBoxes boxes;
  platform::Heap heap(1u << 20);
  int count = 0;
  for (auto _ : state) {
    heap.Reset();
    TopicIndex index;
    platform::TextFile doc;
    if (doc.Open(path) != platform::DosError::kNone) state.SkipWithError("cannot open");
    BuildTopicIndex(index, doc, boxes, heap);
    count = index.count();
  }
  if (count != kIndexTopics || boxes.messages != 0) state.SkipWithError("wrong index");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void IndexPlainText(benchmark::State& state) { BuildIndexOf(state, TheDocuments().plain); }
void IndexDirectives(benchmark::State& state) { BuildIndexOf(state, TheDocuments().directives); }

void LoadMainOf(benchmark::State& state, const std::string& path) {
  SilentBoxes boxes;
  platform::Heap heap(64u << 20);
  platform::TextFile file;
  if (file.Open(path) != platform::DosError::kNone) std::abort();
  WindowSettings settings;
  std::size_t lines = 0;
  for (auto _ : state) {
    file.Rewind();
    SectionList list = LoadSection(file, "MAIN", settings, boxes, heap);
    state.PauseTiming();
    lines = 0;
    for (const TextLine* l = list.first; l != nullptr; l = l->next) ++lines;
    FreeLineList(list.first, heap);
    state.ResumeTiming();
  }
  if (lines != static_cast<std::size_t>(kIncludes * kPartLines) || boxes.messages != 0) {
    state.SkipWithError("wrong section");
  }
}

void LoadInline(benchmark::State& state) { LoadMainOf(state, TheDocuments().inlined); }
void LoadIncludes(benchmark::State& state) { LoadMainOf(state, TheDocuments().includes); }

BENCHMARK(PageDownShown)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(PageDownHidden)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(LineDownShown)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(LineDownHidden)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(IndexPlainText)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(IndexDirectives)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LoadInline)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LoadIncludes)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Prints as usual and keeps each benchmark's median time for the summary.
using SummaryReporter = bench::MedianReporter;

void PrintSummary(const SummaryReporter& reporter) {
  auto get = [&](const char* name) { return reporter.Of(name); };
  auto line = [&](const char* what, const char* peer, const char* subject, double scale,
                  const char* unit) {
    double p = get(peer), s = get(subject);
    if (p <= 0 || s <= 0) return;
    std::printf("  %-40s %10.2f %s against %10.2f %s\n", what, s * scale, unit, p * scale, unit);
    bench::PrintRatio(std::string("  ") + subject + " / " + peer, s / p);
  };
  std::printf("\nSlow-path summary (CPU medians of 5, same run)\n");
  line("PageDown over 1M hidden lines", "PageDownShown", "PageDownHidden", 1e6, "us");
  line("LineDown over 1M hidden lines", "LineDownShown", "LineDownHidden", 1e6, "us");
  line("index of 40 MB of .COMMENT: lines", "IndexPlainText", "IndexDirectives", 1e3, "ms");
  line("2000 includes of a 10-line file", "LoadInline", "LoadIncludes", 1e3, "ms");
}

}  // namespace
}  // namespace vexo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vexo::TheDocuments();  // generated before any timing starts
  vexo::SummaryReporter reporter(vexo::bench::MedianReporter::Clock::kCpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  vexo::PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
