// The HTML export on the real program: `vexo --html` of a document of 512
// topics, one of them a section of 100 MB, against `cp -r` of the same bytes
// in the same run (goal: at most 3x); and its memory against the reader's own
// for the largest section (the peak resident size of `vexo --render` opening
// that topic; goal: no more, but for the fixed parts in which the program's
// two modes differ, at most 1 MB).
//
// The ratio is given both as the medians' and as the median ratio of pairs,
// the export then cp -r. The document is made once per run in a temporary
// directory; each run of either program starts from an empty destination.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_units.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTopics = 512;
constexpr std::size_t kBigSectionBytes = 100u << 20;
// Enough heap for the reader to hold the whole big section.
constexpr const char* kHeap = "512M";

struct Fixture {
  fs::path dir;
  fs::path source;  // the folder holding the document
  fs::path doc;
  std::uintmax_t bytes = 0;
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Prose with the markup a real section has: tabs, buttons, alternate text.
std::string Line(std::size_t n) {
  static const char* const kWords[] = {"the",  "reader", "shows", "each", "topic",  "window",
                                       "with", "its",    "text",  "and",  "buttons"};
  std::string line = n % 6 == 0 ? "\t" : "  ";
  for (std::size_t w = 0; w < 10 + n % 5; ++w) {
    line += kWords[(n + w * 3) % 11];
    line += ' ';
  }
  if (n % 4 == 0) line += "~Topic " + std::to_string(n % (kTopics - 1) + 1) + "~ ";
  if (n % 9 == 0) line += "~BUTTON:Topic 7 TEXT:the seventh~ ";
  if (n % 13 == 0) line += "\x01note\x01 <&> \"quoted\"";
  return line;
}

const Fixture& TheFixture() {
  static Fixture fx = [] {
    Fixture f;
    std::string pattern = (fs::temp_directory_path() / "vexo-html-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    f.dir = pattern;
    f.source = f.dir / "source";
    fs::create_directory(f.source);
    f.doc = f.source / "BIG.DOC";
    std::ofstream out(f.doc, std::ios::binary);
    out << ".TOPIC: MAIN\n ~Big Topic~  ~@INDEX TEXT:All topics~\n.END: MAIN\n";
    out << ".TOPIC: Big Topic\n";
    std::size_t written = 0;
    for (std::size_t n = 0; written < kBigSectionBytes; ++n) {
      const std::string line = Line(n) + "\n";
      out << line;
      written += line.size();
    }
    out << ".END: Big Topic\n";
    for (int t = 1; t < kTopics; ++t) {
      const std::string name = "Topic " + std::to_string(t);
      out << ".TOPIC: " << name << "\n.WINDOW: WHITE,BLUE,YELLOW,BLUE,LIGHTCYAN,BLUE\n";
      for (std::size_t n = 0; n < 20; ++n) out << Line(n + static_cast<std::size_t>(t)) << "\n";
      out << ".END: " << name << "\n";
    }
    out.close();
    f.bytes = fs::file_size(f.doc);
    return f;
  }();
  return fx;
}

long exportRssKb = 0, readerRssKb = 0;

// One timed run of `args` into the empty folder `out`.
void Timed(benchmark::State& state, const fs::path& out, const std::vector<std::string>& args,
           long* rss) {
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all(out, ec);
    const vexo::bench::RunOutcome o = vexo::bench::RunMeasured(args);
    if (!o.ok) {
      state.SkipWithError((args[0] + " failed").c_str());
      return;
    }
    state.SetIterationTime(o.seconds);
    if (rss != nullptr) *rss = std::max(*rss, o.maxRssKb);
  }
  std::error_code ec;
  fs::remove_all(out, ec);
}

void HtmlExport(benchmark::State& state) {
  const Fixture& fx = TheFixture();
  const fs::path out = fx.dir / "site";
  Timed(state, out, {VEXO_BINARY, "--heap", kHeap, "--html", out.string(), fx.doc.string()},
        &exportRssKb);
}

void CpRecursive(benchmark::State& state) {
  const Fixture& fx = TheFixture();
  const fs::path out = fx.dir / "copy";
  Timed(state, out, {"cp", "-r", fx.source.string(), out.string()}, nullptr);
}

// The reader opening the big topic (its first button) on a headless screen.
void ReaderOpensLargestSection(benchmark::State& state) {
  const Fixture& fx = TheFixture();
  Timed(state, fx.dir / "none",
        {VEXO_BINARY, "--heap", kHeap, "--render", fx.doc.string(), "--keys", "Enter", "--plain"},
        &readerRssKb);
}

BENCHMARK(HtmlExport)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CpRecursive)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReaderOpensLargestSection)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

constexpr int kPairs = 5;

// vexo --html then cp -r, each from an empty destination, `pairs` times: the
// median of the pairs' ratios (0 when a run failed). Taken pair by pair, the
// ratio keeps the drift of a busy machine's speed out.
double PairedRatio(int pairs) {
  const Fixture& fx = TheFixture();
  const fs::path site = fx.dir / "site", copy = fx.dir / "copy";
  const std::vector<std::string> html = {VEXO_BINARY, "--heap",      kHeap,
                                         "--html",    site.string(), fx.doc.string()};
  const std::vector<std::string> cp = {"cp", "-r", fx.source.string(), copy.string()};
  std::vector<double> ratios;
  for (int i = 0; i < pairs; ++i) {
    std::error_code ec;
    fs::remove_all(site, ec);
    fs::remove_all(copy, ec);
    const vexo::bench::RunOutcome a = vexo::bench::RunMeasured(html);
    const vexo::bench::RunOutcome b = vexo::bench::RunMeasured(cp);
    if (!a.ok || !b.ok || b.seconds <= 0) return 0;
    ratios.push_back(a.seconds / b.seconds);
  }
  std::error_code ec;
  fs::remove_all(site, ec);
  fs::remove_all(copy, ec);
  std::sort(ratios.begin(), ratios.end());
  return ratios.empty() ? 0 : ratios[ratios.size() / 2];
}

void PrintSummary(const vexo::bench::MedianReporter& r) {
  const Fixture& fx = TheFixture();
  const double mb = static_cast<double>(fx.bytes) / 1e6;
  const double html = r.Of("HtmlExport"), cp = r.Of("CpRecursive"),
               reader = r.Of("ReaderOpensLargestSection");
  std::printf("\nHTML export summary (medians of 5, same run)\n");
  std::printf("  document: %.1f MB, %d topics, one section of %zu MB\n", mb, kTopics,
              kBigSectionBytes >> 20);
  if (html > 0 && cp > 0) {
    std::printf("  vexo --html  %8.1f ms  %6.0f MB/s\n", html * 1e3, mb / html);
    std::printf("  cp -r        %8.1f ms  %6.0f MB/s\n", cp * 1e3, mb / cp);
    vexo::bench::PrintRatio("--html / cp -r (medians)", html / cp, 3.0);
    if (const double paired = PairedRatio(kPairs); paired > 0) {
      vexo::bench::PrintRatio("--html / cp -r (" + std::to_string(kPairs) + " pairs)", paired, 3.0);
    } else {
      std::printf("  --html / cp -r (pairs): ** MISSED ** (a run failed)\n");
    }
    if (reader > 0) {
      std::printf(
          "  for scale: the reader opening the document and the section: %.1f ms, "
          "%.2fx cp -r\n",
          reader * 1e3, reader / cp);
    }
  }
  if (exportRssKb > 0 && readerRssKb > 0) {
    // The two modes of the program differ by a few hundred KB of fixed
    // parts; what must not be is memory that grows with the section.
    const double above = (exportRssKb - readerRssKb) / 1024.0;
    std::printf(
        "  peak memory: --html %.1f MB, the reader showing the section %.1f MB: "
        "%.3fx, %+.1f MB (goal: within the reader's own, at most 1 MB above)%s\n",
        exportRssKb / 1024.0, readerRssKb / 1024.0,
        static_cast<double>(exportRssKb) / static_cast<double>(readerRssKb), above,
        above <= 1.0 ? "" : "  ** MISSED **");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheFixture();
  vexo::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
