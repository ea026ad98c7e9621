#pragma once
// Shared by the benchmark programs: turning Google Benchmark's figures into
// seconds, and a reporter that keeps each benchmark's median for the summary
// a program prints after its table.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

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

// Prints the usual table and keeps the median of each benchmark, by its name
// ("Function", or "Function/args" for one with arguments).
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  enum class Clock { kReal, kCpu };
  explicit MedianReporter(Clock clock = Clock::kReal) : clock_(clock) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      const std::string& args = run.run_name.args;
      const double time =
          clock_ == Clock::kReal ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      seconds_[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
          time * TimeUnitSeconds(run.time_unit);
    }
  }
  // The median in seconds; 0 for a benchmark that did not run.
  double Of(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? 0.0 : it->second;
  }

 private:
  Clock clock_;
  std::map<std::string, double> seconds_;
};

}  // namespace vexo::bench
