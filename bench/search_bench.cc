// Search figures, each against a peer measured in the same run on the same
// bytes:
//   - the string scan of a loaded 100 MB section for an absent string, against
//     `LC_ALL=C grep -c -i -F` (goal: at most 1.5x);
//   - the pattern scan of the same section for each pattern shape (a literal
//     after a star, groups whose literals stand only inside them, a short
//     literal between wildcards, many stars), none of which occurs, against
//     `LC_ALL=C grep -c -i -E` with the equivalent expression for a word of
//     the search copy (goal: at most 1.5x each);
//   - the word scan, against grep with the *ING expression (goal: at most 3x);
//   - the pattern *A*A*A*A*A*A*A*A*B against 1000 words of 255 A's (goal: under
//     1 s in all, and at most 1.5x grep), with the plain procedure on far
//     shorter words for scale.
// The document is generated once per run in a temporary directory.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_units.h"
#include "bench/silent_boxes.h"
#include "document/section_loader.h"
#include "platform/memory/heap.h"
#include "search/pattern_automaton.h"
#include "search/pattern_matcher.h"
#include "search/text_scan.h"

namespace vexo {
namespace {

constexpr std::size_t kSectionBytes = 100u << 20;
constexpr std::size_t kHeapBytes = 1u << 30;
constexpr std::string_view kAbsentString = "QUIXOTIC ZEBRA";
constexpr std::string_view kAbsentWord = "QUIZ";
constexpr std::string_view kAdversarial = "*A*A*A*A*A*A*A*A*B";
constexpr int kAdversarialWords = 1000;
// Pairs of our scan and its peer behind each goal.
constexpr int kPairs = 9;

// A word of the search copy, as grep sees the line: what a delimiter or the
// line's start comes before, what a dropped mark and a delimiter or the end
// come after.
#define VEXO_DELIMITER "[] !(),;?[]"
#define VEXO_WORD_BYTE "[^] !(),;?[]"
#define VEXO_WORD_START "(^|" VEXO_DELIMITER ")"
#define VEXO_WORD_END "[.,;?!]?(" VEXO_DELIMITER "|$)"

// A pattern shape and the expression grep finds the same words with.
struct Shape {
  const char* name;
  std::string_view pattern;
  const char* grep;
};
// clang-format off
constexpr Shape kShapes[] = {
    {"star_literal", "*ING", "ING" VEXO_WORD_END},
    {"group_of_stars", "{*ING|*INGS}", "(ING|INGS)" VEXO_WORD_END},
    {"group_mixed", "{*ING|?*IN?S}",
     "(ING|" VEXO_WORD_START VEXO_WORD_BYTE "+IN" VEXO_WORD_BYTE "S)" VEXO_WORD_END},
    {"short_literal", "?*A?",
     VEXO_WORD_START VEXO_WORD_BYTE "+A" VEXO_WORD_BYTE VEXO_WORD_END},
    {"many_stars", kAdversarial,
     "A" VEXO_WORD_BYTE "*A" VEXO_WORD_BYTE "*A" VEXO_WORD_BYTE "*A" VEXO_WORD_BYTE "*A"
     VEXO_WORD_BYTE "*A" VEXO_WORD_BYTE "*A" VEXO_WORD_BYTE "*A" VEXO_WORD_BYTE "*B"
     VEXO_WORD_END},
};
// clang-format on
constexpr const char* kManyStarsGrep = kShapes[4].grep;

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
  // The adversarial words, as a list of their own and a file for grep.
  SectionList aaaa;
  std::string aaaaFile;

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
    aaaaFile = (dir / "aaaa.doc").string();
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

// One run of grep -c over `file`, its count written to a file: not to
// /dev/null, where GNU grep stops at its first match. grep gives 1 when
// nothing matched; anything above is a failure.
bool Grep(const std::string& options, const std::string& expression, const std::string& file,
          std::string* why = nullptr) {
  const std::string errors = (TheFixture().dir / "grep-errors").string();
  const std::string command = "LC_ALL=C grep -c " + options + " '" + expression + "' '" + file +
                              "' > '" + (TheFixture().dir / "count").string() + "' 2> '" + errors +
                              "'";
  const int status = std::system(command.c_str());
  const bool ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
  if (!ok && why != nullptr) {
    std::ifstream in(errors);
    std::getline(in, *why);
    *why = "grep failed, status " + std::to_string(status) + ": " + *why;
  }
  return ok;
}

void RunGrep(benchmark::State& state, const std::string& options, const std::string& expression,
             const std::string& file, std::size_t bytes) {
  for (auto _ : state) {
    if (!Grep(options, expression, file)) state.SkipWithError("grep failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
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

void GrepString(benchmark::State& state) {
  const Fixture& fx = TheFixture();
  RunGrep(state, "-i -F", std::string(kAbsentString), fx.document, fx.sectionBytes);
}

// The pattern scan of the whole section for a shape that occurs nowhere.
void PatternScan(benchmark::State& state, std::string_view pattern) {
  Fixture& fx = TheFixture();
  for (auto _ : state) {
    WordHit hit = ScanForPattern(fx.section.first, pattern, nullptr);
    if (hit.line != nullptr) state.SkipWithError("found");
    benchmark::DoNotOptimize(hit);
  }
  SetBytes(state);
}

void GrepShape(benchmark::State& state, const char* expression) {
  const Fixture& fx = TheFixture();
  RunGrep(state, "-i -E", expression, fx.document, fx.sectionBytes);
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

void AdversarialPattern(benchmark::State& state) {
  Fixture& fx = TheFixture();
  for (auto _ : state) {
    WordHit hit = ScanForPattern(fx.aaaa.first, kAdversarial, nullptr);
    if (hit.line != nullptr) state.SkipWithError("found");
    benchmark::DoNotOptimize(hit);
  }
  state.counters["words"] = kAdversarialWords;
}

// The words that no filter keeps from the matcher: each of the 1000 words of
// 255 A's through the automaton, and through the memoised matcher.
void AutomatonAdversarial(benchmark::State& state) {
  const std::string word(255, 'A');
  for (auto _ : state) {
    PatternAutomaton automaton(PreparePattern(kAdversarial), WordRules{});
    int hits = 0;
    for (int i = 0; i < kAdversarialWords; ++i) hits += automaton.FirstHit(word).has_value();
    if (hits != 0) state.SkipWithError("found");
  }
}

void MemoisedAdversarial(benchmark::State& state) {
  const PreparedPattern p = PreparePattern(kAdversarial);
  const std::string word(255, 'A');
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < kAdversarialWords; ++i) hits += MatchPrepared(p, word);
    if (hits != 0) state.SkipWithError("found");
  }
}

void GrepAdversarial(benchmark::State& state) {
  const Fixture& fx = TheFixture();
  RunGrep(state, "-i -E", kManyStarsGrep, fx.aaaaFile, kAdversarialWords * 256);
}

// The plain procedure on one word of `state.range(0)` A's.
void PlainAdversarial(benchmark::State& state) {
  const PreparedPattern p = PreparePattern(kAdversarial);
  const std::string word(static_cast<std::size_t>(state.range(0)), 'A');
  for (auto _ : state) benchmark::DoNotOptimize(MatchPreparedPlain(p, word));
}

void RegisterBenchmarks() {
  benchmark::RegisterBenchmark("StringScan", StringScan)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5);
  benchmark::RegisterBenchmark("GrepString", GrepString)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5)
      ->UseRealTime();
  for (const Shape& shape : kShapes) {
    benchmark::RegisterBenchmark((std::string("PatternScan/") + shape.name).c_str(), PatternScan,
                                 shape.pattern)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5);
    benchmark::RegisterBenchmark((std::string("GrepShape/") + shape.name).c_str(), GrepShape,
                                 shape.grep)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("WordScan", WordScan)->Unit(benchmark::kMillisecond)->Repetitions(5);
  benchmark::RegisterBenchmark("AdversarialPattern", AdversarialPattern)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5);
  benchmark::RegisterBenchmark("AutomatonAdversarial", AutomatonAdversarial)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5);
  benchmark::RegisterBenchmark("MemoisedAdversarial", MemoisedAdversarial)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(3);
  benchmark::RegisterBenchmark("GrepAdversarial", GrepAdversarial)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5)
      ->UseRealTime();
  benchmark::RegisterBenchmark("PlainAdversarial", PlainAdversarial)
      ->Arg(24)
      ->Arg(32)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(3);
}

using SummaryReporter = bench::MedianReporter;

void PrintSummary(const SummaryReporter& r) {
  const Fixture& fx = TheFixture();
  const double mb = static_cast<double>(fx.sectionBytes) / 1e6;
  auto speed = [&](const char* what, double seconds, double peer) {
    if (seconds > 0 && peer > 0) {
      std::printf("  %-22s %8.1f ms %7.0f MB/s | grep %8.1f ms\n", what, seconds * 1e3,
                  mb / seconds, peer * 1e3);
    }
  };
  std::printf("\nSearch summary (medians of the table above)\n");
  std::printf("  section: %.1f MB, %zu lines\n", mb, fx.lines);
  const double grepF = r.Of("GrepString"), grepIng = r.Of("GrepShape/star_literal");
  speed("string scan", r.Of("StringScan"), grepF);
  for (const Shape& shape : kShapes) {
    const std::string name = shape.name;
    speed(("pattern " + std::string(shape.pattern)).c_str(), r.Of("PatternScan/" + name),
          r.Of("GrepShape/" + name));
  }
  speed("word scan", r.Of("WordScan"), grepIng);

  // The goals, from scans and their peers run one after the other in pairs:
  // the median of the pairs' ratios keeps a busy machine's drift out.
  std::printf("\nGoals (median ratio of %d pairs, each our scan, then its peer)\n", kPairs);
  int missed = 0;
  // Set when a run goes wrong: our scan found a word, or grep failed.
  std::string wrong;
  auto goal = [&](const std::string& what, const std::function<void()>& ours,
                  const std::function<void()>& peer, double most) {
    wrong.clear();
    const double value = bench::TimeInPairs(ours, peer, kPairs).ratio;
    const double shown = wrong.empty() ? value : std::numeric_limits<double>::infinity();
    bench::PrintRatio(what, shown, most);
    if (!wrong.empty()) std::printf("    (%s)\n", wrong.c_str());
    missed += !(shown <= most);
  };
  auto grep = [&](const char* options, std::string expression, const std::string& file) {
    return [&wrong, options, expression, file] {
      std::string why;
      if (!Grep(options, expression, file, &why)) wrong = why;
    };
  };
  auto none = [&](const WordHit& hit) {
    if (hit.line != nullptr) wrong = "the scan found " + hit.word.str();
  };
  goal(
      "string scan / grep -c -i -F",
      [&] {
        if (ScanForString(fx.section.first, kAbsentString) != nullptr) wrong = "the scan found it";
      },
      grep("-i -F", std::string(kAbsentString), fx.document), 1.5);
  for (const Shape& shape : kShapes) {
    goal(
        "pattern " + std::string(shape.pattern) + " / grep -c -i -E",
        [&] { none(ScanForPattern(fx.section.first, shape.pattern, nullptr)); },
        grep("-i -E", shape.grep, fx.document), 1.5);
  }
  const SimilarityIndex similarity;
  goal(
      "word scan / grep -c -i -E (*ING)",
      [&] { none(ScanForWord(fx.section.first, kAbsentWord, similarity)); },
      grep("-i -E", kShapes[0].grep, fx.document), 3);
  goal(
      std::string(kAdversarial) + " on 255 A's / grep",
      [&] { none(ScanForPattern(fx.aaaa.first, kAdversarial, nullptr)); },
      grep("-i -E", kManyStarsGrep, fx.aaaaFile), 1.5);
  const double adversarial = r.Of("AdversarialPattern");
  const bool quick = adversarial > 0 && adversarial < 1.0;
  std::printf("  %s against %d words of 255 A's: %.2f ms in all (goal: under 1 s)%s\n",
              std::string(kAdversarial).c_str(), kAdversarialWords, adversarial * 1e3,
              quick ? "" : "  ** MISSED **");
  missed += !quick;
  const double automaton = r.Of("AutomatonAdversarial"), memoised = r.Of("MemoisedAdversarial");
  const bool linear = automaton > 0 && automaton < 1.0;
  std::printf(
      "  the same 1000 words through the automaton: %.2f ms (goal: under 1 s)%s; through the"
      " memoised matcher: %.1f ms\n",
      automaton * 1e3, linear ? "" : "  ** MISSED **", memoised * 1e3);
  missed += !linear;
  const double plain24 = r.Of("PlainAdversarial/24"), plain32 = r.Of("PlainAdversarial/32");
  if (plain24 > 0 && plain32 > 0) {
    std::printf(
        "  plain procedure, one word: 24 A's %.2f ms, 32 A's %.2f ms (x%.1f for 8 more"
        " letters; 255 A's is out of reach)\n",
        plain24 * 1e3, plain32 * 1e3, plain32 / plain24);
  }
  std::printf("  goals missed: %d\n", missed);
}

}  // namespace
}  // namespace vexo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vexo::TheFixture();  // generated and loaded before any timing starts
  vexo::RegisterBenchmarks();
  vexo::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  vexo::PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
