// Author tool figures, each against a peer measured in the same run:
//   - vexo --check of a document of 512 topics with buttons between them,
//     against what the reader does to show every section once (the topic
//     index, then FindTopic + LoadSection of each topic);
//   - drawing the 80x25 screen and writing it as a PNG, against writing the
//     same pixels as raw RGB bytes.
// The document is generated once per run in a temporary directory.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_units.h"
#include "bench/silent_boxes.h"
#include "document/section_loader.h"
#include "document/topic_index.h"
#include "platform/memory/heap.h"
#include "tools/check/document_check.h"
#include "tools/render/screen_image.h"

namespace vexo {
namespace {

constexpr int kTopics = 512;
constexpr int kLinesPerTopic = 60;

using bench::SilentBoxes;

// Owns the temporary directory, where the benchmarks also write their pictures, so it has to
// outlive them all. Removal goes through an error_code, so a failure leaves files behind but
// throws nothing during exit.
struct Fixture {
  std::filesystem::path dir;
  std::string doc;
  std::size_t size = 0;
  platform::TextScreen screen;
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Builds the document and the test screen on the first call; later calls return the same object,
// so both document benchmarks read identical bytes.
const Fixture& TheFixture() {
  static Fixture fx = [] {
    Fixture f;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vexo-tools-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    f.dir = pattern;
    f.doc = (f.dir / "doc.doc").string();
    std::string text = ".TOPIC: MAIN\n~@INDEX TEXT:All topics~ ~Topic 1~\n.END: MAIN\n";
    for (int t = 1; t <= kTopics; ++t) {
      std::string name = "Topic " + std::to_string(t);
      text += ".TOPIC: " + name + "\n";
      for (int l = 0; l < kLinesPerTopic; ++l) {
        // The remainder plus one keeps both targets within 1 to kTopics, so every button names a
        // topic that exists, which CheckWholeDocument relies on. For t = 100 and l = 5 the first
        // is 705 % 512 + 1 = 194 and the second 105 % 512 + 1 = 106.
        text += "  Some prose of the topic, with a button to ~Topic " +
                std::to_string((t * 7 + l) % kTopics + 1) + "~ and ~BUTTON:Topic " +
                std::to_string((t + l) % kTopics + 1) + " TEXT:another~ in it.\n";
      }
      text += ".END: " + name + "\n";
    }
    std::FILE* out = std::fopen(f.doc.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    f.size = text.size();
    for (int row = 1; row <= platform::kScreenRows; ++row) {
      for (int col = 1; col <= platform::kScreenColumns; ++col) {
        // Characters stay within 32 to 126, the printable ASCII range, and the mask keeps the top
        // attribute bit clear. Row 1, column 1 gives character 32 + 81 = 113 and attribute 17; row
        // 25, column 80 gives 32 + 2080 % 95 = 117 and attribute 480 & 0x7F = 96.
        f.screen.Put(col, row,
                     platform::Cell{static_cast<std::uint8_t>(32 + (row * 80 + col) % 95),
                                    static_cast<std::uint8_t>((row * 16 + col) & 0x7F)});
      }
    }
    return f;
  }();
  return fx;
}

// The reader's side of the comparison, with the file opened and the index built anew on each pass.
// The heap is reset first, so no pass starts with memory taken by the one before.
void ReadEverySection(benchmark::State& state) {
  const Fixture& fx = TheFixture();
  platform::Heap heap(64u << 20);
  SilentBoxes boxes;
  for (auto _ : state) {
    heap.Reset();
    TopicIndex index;
    platform::TextFile file;
    file.Open(fx.doc);
    BuildTopicIndex(index, file, boxes, heap);
    // Topic numbers start at 1, so the last valid one is count() itself.
    for (int i = 1; i <= index.count(); ++i) {
      // LoadSection is given the file but no position, so the lookup of the same name has to come
      // directly before it.
      FindTopic(index, file, index.Name(i), boxes);
      WindowSettings settings;
      SectionList list = LoadSection(file, index.Name(i), settings, boxes, heap);
      // Freed after each section, so the heap holds the lines of one section at a time and not
      // those of the whole document.
      FreeLineList(list.first, heap);
    }
  }
  // Counts the document's size once per pass, although the index and the sections both read it, so
  // the rate can be set beside that of CheckWholeDocument.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.size));
}

void CheckWholeDocument(benchmark::State& state) {
  const Fixture& fx = TheFixture();
  platform::Heap heap(64u << 20);
  std::size_t diagnostics = 0;
  for (auto _ : state) {
    check::DocumentReport report = check::CheckDocument(fx.doc, heap);
    diagnostics = report.diagnostics.size();
  }
  // Any diagnostic marks the figure as failed, since the time would then include reporting
  // problems that the generated text is not meant to have. The count tested is that of the last
  // pass.
  if (diagnostics != 0) state.SkipWithError("the generated document should be clean");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.size));
}

void WriteRawPixels(benchmark::State& state) {
  const Fixture& fx = TheFixture();
  std::string error;
  std::optional<render::BitmapFont> font = render::LoadPsfFont(render::kVgaFontPath, &error);
  if (!font) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::string path = (fx.dir / "screen.rgb").string();
  for (auto _ : state) {
    // Drawing is inside the loop here and in WriteScreenPng, so the two differ only in how the
    // pixels reach the file.
    render::Picture p = render::DrawScreen(fx.screen, *font, 1);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // The element size is 3 because pixels.size() counts whole RGB pixels: 640 * 400 of them make
    // 768000 bytes.
    std::fwrite(p.pixels.data(), 3, p.pixels.size(), out);
    std::fclose(out);
  }
}

void WriteScreenPng(benchmark::State& state) {
  const Fixture& fx = TheFixture();
  std::string error;
  std::optional<render::BitmapFont> font = render::LoadPsfFont(render::kVgaFontPath, &error);
  if (!font) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::string path = (fx.dir / "screen.png").string();
  for (auto _ : state) {
    if (!render::WritePng(path, render::DrawScreen(fx.screen, *font, 1), &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  // Read after the loop, when the file of the last pass is complete; the error paths above return
  // before reaching it.
  state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

BENCHMARK(ReadEverySection)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(CheckWholeDocument)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(WriteRawPixels)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(WriteScreenPng)->Unit(benchmark::kMillisecond)->Repetitions(5);

using SummaryReporter = bench::MedianReporter;

void PrintSummary(const SummaryReporter& r) {
  const Fixture& fx = TheFixture();
  std::printf("\nAuthor tools summary (medians of 5, same run)\n");
  double read = r.Of("ReadEverySection"), check = r.Of("CheckWholeDocument");
  if (read > 0 && check > 0) {
    // The topic and button counts cover the numbered topics, 512 * 60 * 2 = 61440 buttons, and
    // leave out MAIN with its two.
    std::printf("  document: %.1f MB, %d topics, %d buttons\n", static_cast<double>(fx.size) / 1e6,
                kTopics, kTopics * kLinesPerTopic * 2);
    std::printf("  index + every section loaded %8.2f ms\n", read * 1e3);
    std::printf("  vexo --check                 %8.2f ms\n", check * 1e3);
    bench::PrintRatio("check / reading every section", check / read);
  }
  double raw = r.Of("WriteRawPixels"), png = r.Of("WriteScreenPng");
  if (raw > 0 && png > 0) {
    std::printf("  640x400 screen: raw RGB %.2f ms, PNG %.2f ms\n", raw * 1e3, png * 1e3);
    bench::PrintRatio("PNG / raw RGB", png / raw);
  }
}

}  // namespace
}  // namespace vexo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Generates the document before any timing starts, and after the argument check, so a mistyped
  // option creates no temporary directory.
  vexo::TheFixture();
  vexo::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  vexo::PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
