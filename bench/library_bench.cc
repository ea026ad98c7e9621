// The search of a whole library, against grep over the same files in the same
// run: a library of 36 documents of 10 MB each (topics, buttons, tabs, CR LF
// lines), listed in its Topics.Doc, searched for a text that none holds.
//   - `vexo --apropos TEXT` as a process in the library's folder, against
//     `LC_ALL=C grep -r -c -i -F TEXT` over the same folder, its output to a
//     file (goal: at most 1.5x);
//   - the scan of the 36 documents in process, for the cost without the
//     program's start.
// Every file is read once; no index is made. The library is generated once
// per run in a temporary directory.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_units.h"
#include "search/library_scan.h"

namespace vexo {
namespace {

constexpr int kDocuments = 36;
constexpr std::size_t kDocumentBytes = 10u << 20;
constexpr std::string_view kAbsentText = "Quixotic Zebra";

// Documentation prose in topics, with buttons and indented lines, and
// without the absent text.
std::string MakeDocument(std::mt19937& rng, int number) {
  static const char* const kWords[] = {
      "the",    "lamp",  "keeper",  "coast", "light",   "house",   "tower", "beam",
      "rocks",  "ships", "harbour", "storm", "night",   "lens",    "oil",   "stairs",
      "and",    "from",  "every",   "ten",   "seconds", "flashes", "red",   "white",
      "miles",  "north", "of",      "a",     "to",      "on",      "its",   "was",
      "(built", "1859)", "fog;",    "bell!", "signal",  "station", "keeps", "watch"};
  std::string doc = "Document ";
  doc += std::to_string(number);
  doc += "\r\n";
  int topic = 0;
  while (doc.size() < kDocumentBytes) {
    // About 400 topics a document: the reader takes no more than 512.
    const unsigned kind = rng() % 480;
    if (kind == 0) {
      doc += ".END: Topic ";
      doc += std::to_string(topic);
      doc += "\r\n.TOPIC: Topic ";
      doc += std::to_string(++topic);
      doc += "\r\n";
      continue;
    }
    if (kind < 30) doc += '\t';
    const std::size_t target = 30 + rng() % 45;
    const std::size_t start = doc.size();
    while (doc.size() - start < target) {
      doc += kWords[rng() % std::size(kWords)];
      doc += ' ';
    }
    if (kind % 10 == 5) doc += "~BUTTON:Topic 7 TEXT:see also~";
    doc += "\r\n";
  }
  return doc;
}

struct Library {
  std::filesystem::path dir;     // the outputs
  std::filesystem::path folder;  // the library: its documents and Topics.Doc
  std::vector<std::string> documents;
  std::size_t bytes = 0;

  Library() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-library-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    folder = dir / "library";
    std::filesystem::create_directory(folder);
    std::mt19937 rng(22);
    std::string list;
    for (int i = 0; i < kDocuments; ++i) {
      std::string name = "DOC";
      name += std::to_string(i);
      name += ".DOC";
      const std::string text = MakeDocument(rng, i);
      Write(folder / name, text);
      bytes += text.size();
      documents.push_back((folder / name).string());
      list += "Document ";
      list += std::to_string(i);
      list += "/" + name + "\r\n";
    }
    Write(folder / "Topics.Doc", list);
  }
  ~Library() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static void Write(const std::filesystem::path& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
    std::fclose(f);
  }
};

Library& TheLibrary() {
  static Library library;
  return library;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheLibrary().bytes));
}

// Runs `command` in the library's folder; `expected` is the exit code that
// means nothing was found.
void RunCommand(benchmark::State& state, const std::string& command, int expected) {
  const std::string line = "cd '" + TheLibrary().folder.string() + "' && " + command;
  for (auto _ : state) {
    const int status = std::system(line.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != expected) {
      state.SkipWithError(("unexpected ending of: " + command).c_str());
    }
  }
  SetBytes(state);
}

// The output goes beside the library, not into it.
std::string Output(const char* name) {
  std::string quoted = "'";
  quoted += (TheLibrary().dir / name).string();
  quoted += '\'';
  return quoted;
}

void VexoApropos(benchmark::State& state) {
  RunCommand(state,
             std::string(VEXO_BINARY) + " --apropos '" + std::string(kAbsentText) + "' > " +
                 Output("hits.txt"),
             1);
}

// Not to /dev/null: GNU grep then stops at the first match.
void GrepLibrary(benchmark::State& state) {
  RunCommand(
      state,
      "LC_ALL=C grep -r -c -i -F '" + std::string(kAbsentText) + "' . > " + Output("counts.txt"),
      1);
}

void ScanInProcess(benchmark::State& state) {
  const Library& library = TheLibrary();
  const ShownTextFinder finder(kAbsentText);
  ScanCallbacks callbacks;
  std::size_t hits = 0;
  callbacks.hit = [&](const TopicHit&) { ++hits; };
  for (auto _ : state) {
    for (const std::string& d : library.documents) {
      ScanDocumentFile(d, IncludePolicy::kAnywhere, finder, callbacks);
    }
  }
  if (hits != 0) state.SkipWithError("found");
  SetBytes(state);
}

BENCHMARK(VexoApropos)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(GrepLibrary)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(ScanInProcess)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

void PrintSummary(const bench::MedianReporter& r) {
  const double mb = static_cast<double>(TheLibrary().bytes) / 1e6;
  const double vexo = r.Of("VexoApropos"), grep = r.Of("GrepLibrary");
  const double scan = r.Of("ScanInProcess");
  std::printf("\nLibrary search summary (medians, same run)\n");
  std::printf("  library: %d documents, %.1f MB in all, the text absent\n", kDocuments, mb);
  if (vexo > 0 && grep > 0) {
    std::printf("  vexo --apropos %8.1f ms %7.0f MB/s | grep -r -c -i -F %8.1f ms\n", vexo * 1e3,
                mb / vexo, grep * 1e3);
    bench::PrintRatio("vexo --apropos / grep -r", vexo / grep, 1.5);
  }
  if (scan > 0 && grep > 0) {
    std::printf("  the scan in process %8.1f ms %7.0f MB/s = %.2fx grep\n", scan * 1e3, mb / scan,
                scan / grep);
  }
}

}  // namespace
}  // namespace vexo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vexo::TheLibrary();  // generated before any timing starts
  vexo::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  vexo::PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
