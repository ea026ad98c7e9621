// Search figures, each against a peer measured in the same run:
//   - the string scan of a loaded 100 MB section for an absent string, against
//     `LC_ALL=C grep -c -i -F` on the same text (goal: at most 1.5x);
//   - the pattern scan (*ING, absent) and the word scan of the same section in
//     MB/s, against `LC_ALL=C grep -c -i -E` with the expression that finds a
//     word ending in ING (goal: at most 3x);
//   - the pattern *A*A*A*A*A*A*A*A*B against 1000 words of 255 A's (goal: under
//     1 s in all), with the plain procedure on far shorter words for scale.
// The document is generated once per run in a temporary directory.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_units.h"
#include "bench/silent_boxes.h"
#include "document/section_loader.h"
#include "platform/memory/heap.h"
#include "search/pattern_matcher.h"
#include "search/text_scan.h"

namespace vexo {
namespace {

constexpr std::size_t kSectionBytes = 100u << 20;
constexpr std::size_t kHeapBytes = 1u << 30;
constexpr std::string_view kAbsentString = "QUIXOTIC ZEBRA";
constexpr std::string_view kPattern = "*ING";
constexpr std::string_view kGroupPattern = "{*ING|*INGS}";
constexpr std::string_view kAbsentWord = "QUIZ";
constexpr std::string_view kAdversarial = "*A*A*A*A*A*A*A*A*B";
constexpr int kAdversarialWords = 1000;
// A word that ends in ING (the grep expression: ING, maybe one dropped mark,
// then a delimiter or the line's end).
constexpr const char* kGrepPattern = "ING[.,;?!]?([] !(),;?[]|$)";

using bench::SilentBoxes;

// Documentation prose without a word ending in ING, without Q, and without
// the absent string: every scan reads the whole section.
void AppendProse(std::string& out, std::size_t bytes, std::mt19937& rng) {
  static const char* const kWords[] = {
      "the",   "window", "topic",   "button", "memory",  "section", "screen", "colour",
      "press", "Enter",  "to",      "open",   "a",       "list",    "of",     "files",
      "and",   "then",   "choose",  "one",    "printer", "search",  "index",  "text",
      "with",  "its",    "default", "value",  "is",      "shown",   "below",  "in",
      "(see",  "also)",  "first;",  "last!",  "each",    "word",    "line",   "end"};
  const std::size_t end = out.size() + bytes;
  while (out.size() < end) {
    const std::size_t start = out.size();
    const unsigned kind = rng() % 16;
    if (kind == 0) {
      out += '\n';
      continue;
    }
    if (kind == 1) out += "        ";
    const std::size_t target = 40 + rng() % 38;
    while (out.size() - start < target) {
      out += kWords[rng() % std::size(kWords)];
      const unsigned mark = rng() % 12;
      out += mark == 0 ? ". " : (mark == 1 ? ", " : " ");
    }
    if (kind == 2) out += "~BUTTON:Topic 7 TEXT:see also~";
    out += ".\n";
  }
}

struct Fixture {
  std::filesystem::path dir;
  std::string document;
  std::size_t sectionBytes = 0;
  std::unique_ptr<platform::Heap> heap;
  SectionList section;
  std::size_t lines = 0;
  // The adversarial words, as a list of their own.
  SectionList aaaa;

  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    document = (dir / "search.doc").string();
    std::mt19937 rng(2024);
    std::string text;
    text.reserve(kSectionBytes + 4096);
    AppendProse(text, kSectionBytes, rng);
    sectionBytes = text.size();
    text += ".END: MAIN\n";
    Write(document, text);
    heap = platform::Heap::Create(kHeapBytes);
    if (heap == nullptr) std::abort();
    SilentBoxes boxes;
    platform::TextFile file;
    if (file.Open(document) != platform::DosError::kNone) std::abort();
    WindowSettings settings;
    section = LoadSection(file, "MAIN", settings, boxes, *heap);
    if (boxes.messages != 0) {
      std::fprintf(stderr, "the section did not fit the heap\n");
      std::abort();
    }
    for (const TextLine* l = section.first; l != nullptr; l = l->next) ++lines;

    std::string words = "top\n";
    for (int i = 0; i < kAdversarialWords; ++i) words += std::string(255, 'A') + "\n";
    words += ".END: MAIN\n";
    const std::string aaaaFile = (dir / "aaaa.doc").string();
    Write(aaaaFile, words);
    platform::TextFile f2;
    if (f2.Open(aaaaFile) != platform::DosError::kNone) std::abort();
    aaaa = LoadSection(f2, "MAIN", settings, boxes, *heap);
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static void Write(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void SetBytes(benchmark::State& state) {
  const std::size_t bytes = state.iterations() * TheFixture().sectionBytes;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// grep gives 1 when nothing matched; anything above is a failure.
void RunGrep(benchmark::State& state, const std::string& options, const std::string& expression) {
  Fixture& fx = TheFixture();
  // Not to /dev/null: GNU grep then stops at the first match.
  const std::string command = "LC_ALL=C grep -c " + options + " '" + expression + "' '" +
                              fx.document + "' > '" + (fx.dir / "count").string() + "'";
  for (auto _ : state) {
    const int status = std::system(command.c_str());
    if (status == -1 || WEXITSTATUS(status) > 1) state.SkipWithError("grep failed");
  }
  SetBytes(state);
}

void StringScan(benchmark::State& state) {
  Fixture& fx = TheFixture();
  for (auto _ : state) {
    const TextLine* hit = ScanForString(fx.section.first, kAbsentString);
    if (hit != nullptr) state.SkipWithError("found");
    benchmark::DoNotOptimize(hit);
  }
  SetBytes(state);
}

void GrepString(benchmark::State& state) { RunGrep(state, "-i -F", std::string(kAbsentString)); }

void PatternScan(benchmark::State& state) {
  Fixture& fx = TheFixture();
  for (auto _ : state) {
    WordHit hit = ScanForPattern(fx.section.first, kPattern, nullptr);
    if (hit.line != nullptr) state.SkipWithError("found");
    benchmark::DoNotOptimize(hit);
  }
  SetBytes(state);
}

// A group leaves the pattern without a literal outside it: every line is cut
// into words and every word matched, the cost when each line may hold a hit.
void PatternScanEveryWord(benchmark::State& state) {
  Fixture& fx = TheFixture();
  for (auto _ : state) {
    WordHit hit = ScanForPattern(fx.section.first, kGroupPattern, nullptr);
    if (hit.line != nullptr) state.SkipWithError("found");
    benchmark::DoNotOptimize(hit);
  }
  SetBytes(state);
}

void WordScan(benchmark::State& state) {
  Fixture& fx = TheFixture();
  SimilarityIndex similarity;
  for (auto _ : state) {
    WordHit hit = ScanForWord(fx.section.first, kAbsentWord, similarity);
    if (hit.line != nullptr) state.SkipWithError("found");
    benchmark::DoNotOptimize(hit);
  }
  SetBytes(state);
}

void GrepPattern(benchmark::State& state) { RunGrep(state, "-i -E", kGrepPattern); }

void AdversarialPattern(benchmark::State& state) {
  Fixture& fx = TheFixture();
  for (auto _ : state) {
    WordHit hit = ScanForPattern(fx.aaaa.first, kAdversarial, nullptr);
    if (hit.line != nullptr) state.SkipWithError("found");
    benchmark::DoNotOptimize(hit);
  }
  state.counters["words"] = kAdversarialWords;
}

// The plain procedure on one word of `state.range(0)` A's.
void PlainAdversarial(benchmark::State& state) {
  const PreparedPattern p = PreparePattern(kAdversarial);
  const std::string word(static_cast<std::size_t>(state.range(0)), 'A');
  for (auto _ : state) benchmark::DoNotOptimize(MatchPreparedPlain(p, word));
}

BENCHMARK(StringScan)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(GrepString)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(PatternScan)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PatternScanEveryWord)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(WordScan)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(GrepPattern)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(AdversarialPattern)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PlainAdversarial)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->Repetitions(3);

using SummaryReporter = bench::MedianReporter;

void PrintSummary(const SummaryReporter& r) {
  const Fixture& fx = TheFixture();
  const double mb = static_cast<double>(fx.sectionBytes) / 1e6;
  const double string = r.Of("StringScan"), grepF = r.Of("GrepString");
  const double pattern = r.Of("PatternScan"), word = r.Of("WordScan");
  const double grepE = r.Of("GrepPattern"), adversarial = r.Of("AdversarialPattern");
  std::printf("\nSearch summary (medians, same run)\n");
  std::printf("  section: %.1f MB, %zu lines\n", mb, fx.lines);
  if (string > 0 && grepF > 0) {
    std::printf(
        "  string scan  %8.1f ms %7.0f MB/s | grep -c -i -F %8.1f ms | ratio %.2fx"
        " (goal at most 1.5x)%s\n",
        string * 1e3, mb / string, grepF * 1e3, string / grepF,
        string / grepF <= 1.5 ? "" : "  ** ABOVE GOAL **");
  }
  if (pattern > 0 && grepE > 0) {
    std::printf(
        "  pattern scan %8.1f ms %7.0f MB/s | grep -c -i -E %8.1f ms | ratio %.2fx"
        " (goal at most 3x)%s\n",
        pattern * 1e3, mb / pattern, grepE * 1e3, pattern / grepE,
        pattern / grepE <= 3 ? "" : "  ** ABOVE GOAL **");
  }
  const double everyWord = r.Of("PatternScanEveryWord");
  if (everyWord > 0 && grepE > 0) {
    std::printf("  pattern scan of every word (%s) %8.1f ms %7.0f MB/s = %.2fx grep -E\n",
                std::string(kGroupPattern).c_str(), everyWord * 1e3, mb / everyWord,
                everyWord / grepE);
  }
  if (word > 0 && grepE > 0) {
    std::printf(
        "  word scan    %8.1f ms %7.0f MB/s | grep -c -i -E %8.1f ms | ratio %.2fx"
        " (goal at most 3x)%s\n",
        word * 1e3, mb / word, grepE * 1e3, word / grepE,
        word / grepE <= 3 ? "" : "  ** ABOVE GOAL **");
  }
  if (adversarial > 0) {
    std::printf("  %s against %d words of 255 A's: %.1f ms in all (goal under 1 s)%s\n",
                std::string(kAdversarial).c_str(), kAdversarialWords, adversarial * 1e3,
                adversarial < 1.0 ? "" : "  ** ABOVE GOAL **");
  }
  const double plain24 = r.Of("PlainAdversarial/24"), plain32 = r.Of("PlainAdversarial/32");
  if (plain24 > 0 && plain32 > 0) {
    std::printf(
        "  plain procedure, one word: 24 A's %.2f ms, 32 A's %.2f ms (x%.1f for 8 more"
        " letters; 255 A's is out of reach)\n",
        plain24 * 1e3, plain32 * 1e3, plain32 / plain24);
  }
}

}  // namespace
}  // namespace vexo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vexo::TheFixture();  // generated and loaded before any timing starts
  vexo::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  vexo::PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
