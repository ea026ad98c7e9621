// Help figures against a plain peer measured in the same run:
//   - opening the built-in help at a document opening (reading and checking
//     the whole block, taking the topic buffer from the heap), against a plain
//     copy of the block's bytes;
//   - decoding the largest topic, against a plain copy of its decoded bytes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_units.h"
#include "commands/help/help_data.h"
#include "kit/help_block.h"
#include "kit/help_viewer.h"
#include "kit/window_kit.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"

namespace vexo {
namespace {

namespace help = platform::help;

// Measures opening the help block and decoding its largest topic, each beside a memcpy of the same
// number of bytes. All the work starts from the one block that this function wraps as a span. The
// two topic benchmarks share the result of TheLargest(), which finds the topic once, on first use
// and outside their timed loops. Medians go through the reporter to PrintSummary, which looks them
// up by function name and prints each pair as a ratio.
std::span<const std::uint8_t> Block() { return {HelpData, HelpDataSize}; }

void OpenHelp(benchmark::State& state) {
  platform::HeadlessConsole console;
  platform::Machine machine(console);
  platform::Heap heap(1u << 20);
  platform::WindowKit kit(machine, heap);
  platform::HelpHandle handle;
  const platform::HelpColours colours{0x3B, 0x31, 0x3F, 0x4F, 0x0E, 0x3B, 0x3E, 0x3F};
  for (auto _ : state) {
    // The reset is part of the timed pass. It gives each opening the whole heap again, so that
    // topic buffers from earlier passes do not pile up in its 1 MB.
    heap.Reset();  // as at every document opening
    int code = platform::OpenHelp(kit, Block(), 3, 3, 22, 2, colours, handle);
    benchmark::DoNotOptimize(code);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * HelpDataSize));
}

void CopyBlock(benchmark::State& state) {
  // Allocated before the loop, so that only the copy is timed.
  std::vector<std::uint8_t> copy(HelpDataSize);
  for (auto _ : state) {
    std::memcpy(copy.data(), HelpData, HelpDataSize);
    // Handing over the pointer and then clobbering memory makes the compiler take the copied bytes
    // as read; otherwise it could drop the memcpy.
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * HelpDataSize));
}

// The parsed block, the number of its largest topic and that topic's text as decoded.
struct Largest {
  help::Block block;
  int topic = 1;
  std::string decoded;
};

// Decodes every topic into one buffer, sized from the block's own `largestTopic`, and keeps the
// longest result. Topics are numbered from 1.
const Largest& TheLargest() {
  static const Largest largest = [] {
    Largest l;
    help::ReadBlock(Block(), l.block);
    std::string buffer(static_cast<std::size_t>(l.block.largestTopic), '\0');
    std::size_t most = 0;
    for (int t = 1; t <= l.block.topicCount; ++t) {
      // A topic that does not decode counts as 0 bytes.
      std::size_t n = help::Decompress(help::StoredText(Block(), l.block, t), l.block.table, buffer)
                          .value_or(0);
      // With `>=` a tie goes to the later topic: lengths 900, 1200 and 1200 give topic 3.
      if (n >= most) {
        most = n;
        l.topic = t;
        l.decoded = buffer.substr(0, n);
      }
    }
    return l;
  }();
  return largest;
}

void DecodeLargestTopic(benchmark::State& state) {
  const Largest& l = TheLargest();
  // Exactly the decoded size, so decoder and memcpy fill equally large buffers and their bytes per
  // second can be compared.
  std::string buffer(l.decoded.size(), '\0');
  for (auto _ : state) {
    auto n = help::Decompress(help::StoredText(Block(), l.block, l.topic), l.block.table, buffer);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * l.decoded.size()));
}

void CopyLargestTopic(benchmark::State& state) {
  const Largest& l = TheLargest();
  std::string buffer(l.decoded.size(), '\0');
  for (auto _ : state) {
    std::memcpy(buffer.data(), l.decoded.data(), l.decoded.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * l.decoded.size()));
}

// The function names are also the keys PrintSummary asks for. After a rename on one side only, the
// lookup gives 0 and that comparison vanishes from the summary without an error.
BENCHMARK(OpenHelp)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(CopyBlock)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(DecodeLargestTopic)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(CopyLargestTopic)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Prints as usual and keeps each benchmark's median time for the summary.
using SummaryReporter = bench::MedianReporter;

void PrintSummary(const SummaryReporter& r) {
  std::printf("\nHelp summary (medians of 5, same run)\n");
  // Printed whatever was run; if a filter left out the topic benchmarks, the search for the
  // largest topic happens here.
  std::printf("  block: %zu bytes, largest topic %d bytes decoded\n", HelpDataSize,
              TheLargest().block.largestTopic);
  // Both medians must be there, which also keeps the division from meeting a zero. Medians of 50
  // us and 2 us print as 25.0x.
  if (r.Of("OpenHelp") > 0 && r.Of("CopyBlock") > 0) {
    std::printf("  OpenHelp %.1f us, plain copy of the block %.2f us = %.1fx\n",
                r.Of("OpenHelp") * 1e6, r.Of("CopyBlock") * 1e6,
                r.Of("OpenHelp") / r.Of("CopyBlock"));
  }
  if (r.Of("DecodeLargestTopic") > 0 && r.Of("CopyLargestTopic") > 0) {
    std::printf("  decoding the largest topic %.2f us, plain copy %.3f us = %.1fx\n",
                r.Of("DecodeLargestTopic") * 1e6, r.Of("CopyLargestTopic") * 1e6,
                r.Of("DecodeLargestTopic") / r.Of("CopyLargestTopic"));
  }
}

}  // namespace
}  // namespace vexo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vexo::SummaryReporter reporter;
  // Nothing is prepared beforehand: each benchmark does its own setup before its loop.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  vexo::PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
