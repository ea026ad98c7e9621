#pragma once
// Shared by the benchmark programs: turning Google Benchmark's figures into seconds.

#include <benchmark/benchmark.h>

namespace vexo::bench {

inline double TimeUnitSeconds(benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond: return 1e-9;
    case benchmark::kMicrosecond: return 1e-6;
    case benchmark::kMillisecond: return 1e-3;
    case benchmark::kSecond: return 1.0;
  }
  return 1.0;
}

}  // namespace vexo::bench
