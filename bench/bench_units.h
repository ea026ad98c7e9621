#pragma once
// Shared by the benchmark programs: turning Google Benchmark's figures into
// seconds, a reporter that keeps each benchmark's median for the summary a
// program prints after its table, figures printed beside their goals, and
// timing against a peer in pairs.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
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

// --- figures beside their goals ---

namespace vexo::bench {

// Prints "  WHAT = 1.23x (goal: at most 1.50x)", or, for a figure above its
// goal, the same line ending in "** MISSED **", so that a miss reads as one.
inline void PrintRatio(const std::string& what, double ratio, double goal) {
  std::printf("  %s = %.2fx (goal: at most %.2fx)%s\n", what.c_str(), ratio, goal,
              ratio <= goal ? "" : "  ** MISSED **");
}
// A ratio watched without a goal.
inline void PrintRatio(const std::string& what, double ratio) {
  std::printf("  %s = %.2fx (no goal)\n", what.c_str(), ratio);
}

// Times `a` and `b` one after the other, `pairs` times: the median of the
// pairs' ratios a/b, and the median seconds of each. Taking the ratio pair by
// pair keeps the drift of a busy machine's speed out of it.
struct PairedTimes {
  double ratio = 0;
  double aSeconds = 0;
  double bSeconds = 0;
};
inline PairedTimes TimeInPairs(const std::function<void()>& a, const std::function<void()>& b,
                               int pairs) {
  auto seconds = [](const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  a();  // warm-up, not counted
  b();
  std::vector<double> as, bs, ratios;
  for (int i = 0; i < pairs; ++i) {
    as.push_back(seconds(a));
    bs.push_back(seconds(b));
    ratios.push_back(bs.back() > 0 ? as.back() / bs.back() : 0);
  }
  return {median(ratios), median(as), median(bs)};
}

// How one run of a program ended: whether with status 0, its wall-clock
// seconds from the start to the end, and its peak resident size.
struct RunOutcome {
  bool ok = false;
  double seconds = 0;
  long maxRssKb = 0;
};

// Runs a program found on PATH, its output thrown away, and waits for it.
inline RunOutcome RunMeasured(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  RunOutcome o;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return o;
  int status = 0;
  struct rusage usage {};
  pid_t ended = 0;
  while ((ended = ::wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {}
  if (ended != pid) return o;
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  o.maxRssKb = usage.ru_maxrss;
  return o;
}

// Runs a program found on PATH, its output thrown away; true when it ended
// with status 0.
inline bool RunQuietly(const std::vector<std::string>& args) { return RunMeasured(args).ok; }

}  // namespace vexo::bench
