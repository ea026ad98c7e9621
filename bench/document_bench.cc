// Document engine figures, each against a plain peer measured in the same run:
//   - BuildTopicIndex over a document of more than 200 MB, against a plain
//     sequential read() of the file (goal: at most 1.5x) and against
//     `grep -c '^\.TOPIC:'`;
//   - the whole opening of a 200 MB document whose text is all in one topic
//     by the real program (`vexo --render DOC`), against `wc -l DOC` (goal:
//     at most 2x); and, without a goal, following its button into that topic,
//     which loads all 200 MB with the default heap;
//   - FindTopic + LoadSection of a 1 MB section, against a plain read of the
//     same bytes;
//   - the document heap's bytes per loaded line, against the line's own size.
// The goal ratios are timed in pairs, the program and its peer one after the
// other, and the median of the pairs' ratios is given (bench_units.h). The
// documents are generated once per run in a temporary directory.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_units.h"
#include "bench/silent_boxes.h"
#include "document/section_loader.h"
#include "document/topic_index.h"
#include "platform/memory/heap.h"
#include "platform/unique_fd.h"

namespace vexo {
namespace {

constexpr int kTopics = 512;
constexpr std::size_t kDocumentBytes = 205u << 20;
constexpr std::size_t kOneTopicBytes = 200u * 1000 * 1000;
constexpr int kPairs = 11;
constexpr std::size_t kBigSectionBytes = 1u << 20;
constexpr std::string_view kBigSection = "Big Section";
constexpr std::size_t kReadBuffer = 1u << 20;

using bench::SilentBoxes;

// Lines of documentation prose: words, sentences with full stops inside the
// line, now and then an indented line, a button or an empty line.
class ProseWriter {
 public:
  void AppendLines(std::string& out, std::size_t bytes) {
    static const char* const kWords[] = {
        "the",   "window", "topic",   "button", "memory",  "section", "screen", "colour",
        "press", "Enter",  "to",      "open",   "a",       "list",    "of",     "files",
        "and",   "then",   "choose",  "one",    "printer", "search",  "index",  "text",
        "with",  "its",    "default", "value",  "is",      "shown",   "below",  "in"};
    std::size_t end = out.size() + bytes;
    while (out.size() < end) {
      std::size_t start = out.size();
      unsigned kind = rng_() % 16;
      if (kind == 0) {
        out += '\n';
        continue;
      }
      if (kind == 1) out += "        ";
      std::size_t target = 40 + rng_() % 38;
      while (out.size() - start < target) {
        out += kWords[rng_() % std::size(kWords)];
        unsigned mark = rng_() % 12;
        out += mark == 0 ? ". " : (mark == 1 ? ", " : " ");
      }
      if (kind == 2) out += "~BUTTON:Topic 7 TEXT:see also~";
      out += ".\n";
    }
  }

 private:
  std::mt19937 rng_{2024};
};

// The generated documents and what their figures are measured against.
struct Fixture {
  std::filesystem::path dir;
  std::string document;
  std::string oneTopic;  // a short MAIN with a button to the one big topic
  std::size_t size = 0;
  std::int64_t bigStart = 0;  // byte offset of the big section's first line
  std::size_t bigLength = 0;  // bytes from there to its .END: line

  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    document = (dir / "large.doc").string();
    oneTopic = (dir / "onetopic.doc").string();
    Write();
    WriteOneTopic();
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void Write() {
    std::FILE* f = std::fopen(document.c_str(), "wb");
    if (f == nullptr) std::abort();
    ProseWriter prose;
    std::string chunk = ".TOPIC: MAIN\n";
    prose.AppendLines(chunk, 4096);
    chunk += ".END: MAIN\n";
    const std::size_t perTopic = (kDocumentBytes - kBigSectionBytes) / (kTopics - 1);
    for (int t = 1; t <= kTopics; ++t) {
      std::string name = t == kTopics / 2 ? std::string(kBigSection) : "Topic " + std::to_string(t);
      chunk += ".TOPIC: " + name + "\n";
      std::size_t sectionStart = chunk.size();
      prose.AppendLines(chunk, name == kBigSection ? kBigSectionBytes : perTopic);
      if (name == kBigSection) {
        bigStart = static_cast<std::int64_t>(size + sectionStart);
        bigLength = chunk.size() - sectionStart;
      }
      chunk += ".END: " + name + "\n";
      std::fwrite(chunk.data(), 1, chunk.size(), f);
      size += chunk.size();
      chunk.clear();
    }
    std::fclose(f);
  }

  void WriteOneTopic() const {
    std::FILE* f = std::fopen(oneTopic.c_str(), "wb");
    if (f == nullptr) std::abort();
    ProseWriter prose;
    std::string chunk = ".TOPIC: MAIN\nThe whole text is in ~Big~.\n.END: MAIN\n.TOPIC: Big\n";
    for (std::size_t written = 0; written < kOneTopicBytes;
         written += chunk.size(), chunk.clear()) {
      prose.AppendLines(chunk, 1u << 20);
      std::fwrite(chunk.data(), 1, chunk.size(), f);
    }
    std::fputs(".END: Big\n", f);
    std::fclose(f);
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// A page-aligned buffer: read() fills one that starts inside a cache line
// several times slower, which would flatter the comparison.
struct ReadBuffer {
  explicit ReadBuffer(std::size_t n)
      : data(static_cast<char*>(std::aligned_alloc(4096, (n + 4095) / 4096 * 4096))), size(n) {}
  ~ReadBuffer() { std::free(data); }
  char* data;
  std::size_t size;
};

// Reads the whole file with plain read() calls; the bytes read.
std::size_t ReadThrough(const std::string& path, ReadBuffer& buffer) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::size_t total = 0;
  ssize_t got;
  while ((got = ::read(fd.get(), buffer.data, buffer.size)) > 0) {
    total += static_cast<std::size_t>(got);
  }
  return total;
}

void PlainRead(benchmark::State& state) {
  Fixture& fx = TheFixture();
  ReadBuffer buffer(kReadBuffer);
  for (auto _ : state) benchmark::DoNotOptimize(ReadThrough(fx.document, buffer));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.size));
}

// The document opened and indexed as the reader does it; the topics found.
int OpenAndIndex(const std::string& path, SilentBoxes& boxes, platform::Heap& heap) {
  heap.Reset();
  TopicIndex index;
  platform::TextFile doc;
  if (doc.Open(path) != platform::DosError::kNone) return -1;
  BuildTopicIndex(index, doc, boxes, heap);
  return index.count();
}

void BuildIndex(benchmark::State& state) {
  Fixture& fx = TheFixture();
  SilentBoxes boxes;
  platform::Heap heap(1u << 20);
  int count = 0;
  for (auto _ : state) count = OpenAndIndex(fx.document, boxes, heap);
  if (count != kTopics || boxes.messages != 0) state.SkipWithError("wrong index");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.size));
}

void GrepTopics(benchmark::State& state) {
  Fixture& fx = TheFixture();
  // Not to /dev/null: GNU grep then stops at the first match.
  std::string command =
      "grep -c '^\\.TOPIC:' '" + fx.document + "' > '" + (fx.dir / "count").string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("grep failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.size));
}

void PlainReadSection(benchmark::State& state) {
  Fixture& fx = TheFixture();
  ReadBuffer buffer(fx.bigLength);
  const platform::UniqueFd fd(::open(fx.document.c_str(), O_RDONLY | O_CLOEXEC));
  for (auto _ : state) {
    ssize_t got = ::pread(fd.get(), buffer.data, buffer.size, fx.bigStart);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.bigLength));
}

void FindAndLoadSection(benchmark::State& state) {
  Fixture& fx = TheFixture();
  SilentBoxes boxes;
  platform::Heap heap(64u << 20);
  TopicIndex index;
  platform::TextFile doc;
  doc.Open(fx.document);
  BuildTopicIndex(index, doc, boxes, heap);
  WindowSettings settings;
  std::size_t lines = 0;
  std::size_t textBytes = 0;
  std::size_t heapBytes = 0;
  for (auto _ : state) {
    std::size_t freeBefore = heap.TotalFree();
    if (!FindTopic(index, doc, kBigSection, boxes)) state.SkipWithError("not found");
    SectionList list = LoadSection(doc, kBigSection, settings, boxes, heap);
    state.PauseTiming();
    heapBytes = freeBefore - heap.TotalFree();
    lines = 0;
    textBytes = 0;
    for (const TextLine* l = list.first; l != nullptr; l = l->next) {
      ++lines;
      textBytes += l->text().size();
    }
    state.ResumeTiming();
    FreeLineList(list.first, heap);
  }
  if (boxes.messages != 0) state.SkipWithError("messages shown");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.bigLength));
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["heap_bytes_per_line"] =
      static_cast<double>(heapBytes) / static_cast<double>(lines);
  state.counters["stored_text_per_line"] =
      static_cast<double>(textBytes) / static_cast<double>(lines);
  state.counters["file_bytes_per_line"] =
      static_cast<double>(fx.bigLength) / static_cast<double>(lines);
}

BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BuildIndex)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(GrepTopics)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(PlainReadSection)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(FindAndLoadSection)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Prints as usual and keeps each benchmark's median time and counters for the
// summary of ratios.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double seconds = 0;
    std::map<std::string, double> counters;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      Figures& f = figures[run.run_name.function_name];
      f.seconds = run.GetAdjustedRealTime() * bench::TimeUnitSeconds(run.time_unit);
      for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
    }
  }

  std::map<std::string, Figures> figures;
};

// The goal figures, each timed in pairs against its peer.
void PrintGoals() {
  const Fixture& fx = TheFixture();
  std::printf("\nGoals (medians of %d pairs, each against its peer just before it)\n", kPairs);
  SilentBoxes boxes;
  platform::Heap heap(1u << 20);
  ReadBuffer buffer(kReadBuffer);
  int count = 0;
  const bench::PairedTimes index = bench::TimeInPairs(
      [&] { count = OpenAndIndex(fx.document, boxes, heap); },
      [&] { benchmark::DoNotOptimize(ReadThrough(fx.document, buffer)); }, kPairs);
  if (count != kTopics || boxes.messages != 0) {
    std::printf("  BuildTopicIndex: ** WRONG INDEX (%d topics) **\n", count);
  } else {
    std::printf("  BuildTopicIndex %.2f ms, plain read() %.2f ms (%.1f MB)\n", index.aSeconds * 1e3,
                index.bSeconds * 1e3, static_cast<double>(fx.size) / 1e6);
    bench::PrintRatio("BuildTopicIndex / plain read()", index.ratio, 1.5);
  }

  const std::vector<std::string> render = {VEXO_BINARY, "--render", fx.oneTopic, "--plain"};
  const std::vector<std::string> wc = {"wc", "-l", fx.oneTopic};
  bool ok = true;
  const bench::PairedTimes open =
      bench::TimeInPairs([&] { ok = bench::RunQuietly(render) && ok; },
                         [&] { ok = bench::RunQuietly(wc) && ok; }, kPairs);
  const double mb = static_cast<double>(std::filesystem::file_size(fx.oneTopic)) / 1e6;
  if (!ok) {
    std::printf("  vexo --render or wc -l: ** FAILED TO RUN **\n");
    return;
  }
  std::printf("  %.0f MB one-topic document: vexo --render %.1f ms, wc -l %.1f ms\n", mb,
              open.aSeconds * 1e3, open.bSeconds * 1e3);
  bench::PrintRatio("whole open (vexo --render) / wc -l", open.ratio, 2.0);
  std::vector<std::string> follow = render;
  follow.insert(follow.end(), {"--keys", "Enter"});
  const bench::PairedTimes load = bench::TimeInPairs([&] { ok = bench::RunQuietly(follow) && ok; },
                                                     [&] { ok = bench::RunQuietly(wc) && ok; }, 5);
  std::printf("  and its %.0f MB topic loaded (--keys Enter, default heap): %.1f ms%s\n", mb,
              load.aSeconds * 1e3, ok ? "" : "  ** FAILED TO RUN **");
  bench::PrintRatio("open and load the 200 MB topic / wc -l", load.ratio);
}

void PrintSummary(const SummaryReporter& reporter) {
  auto seconds = [&](const char* name) {
    auto it = reporter.figures.find(name);
    return it == reporter.figures.end() ? 0.0 : it->second.seconds;
  };
  const Fixture& fx = TheFixture();
  double mb = static_cast<double>(fx.size) / 1e6;
  double read = seconds("PlainRead");
  double index = seconds("BuildIndex");
  double grep = seconds("GrepTopics");
  double readSection = seconds("PlainReadSection");
  double loadSection = seconds("FindAndLoadSection");
  std::printf("\nDocument engine summary (medians of 5, same run)\n");
  std::printf("  document: %.1f MB, %d topics\n", mb, kTopics);
  if (read > 0 && index > 0) {
    std::printf("  plain read()           %8.2f ms  %6.2f GB/s\n", read * 1e3, mb / 1e3 / read);
    std::printf("  BuildTopicIndex        %8.2f ms  %6.2f GB/s\n", index * 1e3, mb / 1e3 / index);
    if (grep > 0) {
      std::printf("  grep -c '^\\.TOPIC:'    %8.2f ms  %6.2f GB/s\n", grep * 1e3, mb / 1e3 / grep);
      bench::PrintRatio("BuildTopicIndex / grep", index / grep);
    }
  }
  if (readSection > 0 && loadSection > 0) {
    double sectionMb = static_cast<double>(fx.bigLength) / 1e6;
    std::printf(
        "  %.2f MB section: plain read %.1f us, FindTopic + LoadSection %.1f us (%.0f MB/s)\n",
        sectionMb, readSection * 1e6, loadSection * 1e6, sectionMb / loadSection);
    bench::PrintRatio("FindTopic + LoadSection / plain read of the section",
                      loadSection / readSection);
  }
  auto load = reporter.figures.find("FindAndLoadSection");
  if (load != reporter.figures.end()) {
    const auto& c = load->second.counters;
    auto get = [&](const char* name) {
      auto it = c.find(name);
      return it == c.end() ? 0.0 : it->second;
    };
    std::printf(
        "  heap per loaded line: %.1f bytes for %.1f bytes of stored text"
        " (%.1f bytes a line in the file, %.0f lines)\n",
        get("heap_bytes_per_line"), get("stored_text_per_line"), get("file_bytes_per_line"),
        get("lines"));
    bench::PrintRatio("heap per loaded line / its stored text",
                      get("heap_bytes_per_line") / get("stored_text_per_line"));
  }
}

}  // namespace
}  // namespace vexo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vexo::TheFixture();  // generated before any timing starts
  vexo::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  vexo::PrintSummary(reporter);
  vexo::PrintGoals();
  benchmark::Shutdown();
  return 0;
}
