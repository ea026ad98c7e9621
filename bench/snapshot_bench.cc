// Snapshot and pattern figures, each against a plain peer measured in the
// same run:
//   - a capture from the hot key to the closed file, the tune aside: the
//     request a suite program sends (its screen and directory) through the
//     resident's socket, the daemon's capture and its answer once the file is
//     closed; and the capture alone in process; against a plain
//     open-write-close of the same 16023 bytes (target: under 50 ms);
//   - gpattern's drawing (start the mode, draw the pattern) against setting
//     every pixel of the screen one by one (target: under 10 ms).
// The daemon runs in a thread of this program, its tunes without waits.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_units.h"
#include "pattern/pattern.h"
#include "platform/headless/headless_console.h"
#include "platform/resident/hot_keys.h"
#include "platform/resident/resident_client.h"
#include "platform/resident/resident_manager.h"
#include "platform/sound/speaker.h"
#include "platform/sound/speaker_unit.h"
#include "platform/unique_fd.h"
#include "snapshot/capture.h"

namespace vexo {
namespace {

namespace fs = std::filesystem;
using namespace vexo::platform;

// The state the snapshot benchmarks share. The in-process capture draws on library and the
// daemon's on daemonLibrary, so each side has a Graphics of its own, while screen holds the
// picture that both of them save. The daemon thread's lambdas keep a pointer to this object, so it
// must stay at one address until the thread has been joined.
struct Fixture {
  fs::path root;
  UniqueFd dirFd;
  SilentSpeaker speaker;
  HeadlessConsole virtualClock;  // the tunes aside: they take no real time
  // Members are initialized in the order of declaration, so speaker and virtualClock have to stay
  // above this line.
  SpeakerUnit quiet{speaker, virtualClock};
  Graphics library;
  Graphics screen;
  std::unique_ptr<snapshot::SnapshotCapture> capture;
  std::unique_ptr<snapshot::SnapshotCapture> daemonCapture;
  Graphics daemonLibrary;
  std::unique_ptr<ResidentManager> manager;
  std::thread daemon;
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(snapshot::kSnapshotFileSize, 0x55);

  // The thread starts last, once the directories, graphics, captures and resident registration are
  // in place, because its handler uses daemonCapture as soon as a request arrives. A failed setup
  // step that is checked here ends the program, since no figure would mean anything without it.
  Fixture() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vexo-snapbench.XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) std::abort();
    root = tmpl;
    fs::create_directory(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    fs::current_path(root);
    dirFd.reset(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int driver = kCgaDriverNumber, mode = kCgaHiMode;
    for (Graphics* g : {&library, &screen, &daemonLibrary}) {
      g->RegisterDriver(CgaDriver());
      g->InitGraph(driver, mode, "");
    }
    // This picture is what screen.State() hands to both kinds of capture, so they save the same
    // content.
    pattern::DrawPattern(screen, mode);
    capture = std::make_unique<snapshot::SnapshotCapture>(library, quiet);
    daemonCapture = std::make_unique<snapshot::SnapshotCapture>(daemonLibrary, quiet);
    manager = std::make_unique<ResidentManager>((root / "run").string());
    // The tests run from left to right and stop at the first failure: the ident must not be
    // resident yet, then it is registered, and only then is the hot key tied to the capture.
    if (manager->IsResident(kSnapshotIdent) || !manager->Register(kSnapshotIdent) ||
        !manager->DefinePopUp(kSnapshotHotKey, [this](const PopUpRequest& r) {
          return daemonCapture->CaptureScreen(r);
        })) {
      std::abort();
    }
    manager->PopUpsOn();
    daemon = std::thread([this] { manager->Serve(); });
  }
  // The stop request has to come before the join, which waits for Serve to return. The working
  // directory moves to the root before the tree is removed, because the constructor made that tree
  // the current directory.
  ~Fixture() {
    CallResident((root / "run").string(), kSnapshotIdent,
                 ResidentCall{RequestKind::kStop, {}, false, 5000});
    daemon.join();
    dirFd.reset();
    fs::current_path("/");
    fs::remove_all(root);
  }
};

// Built on first use, ahead of the caller's timed loop. The object sits behind a plain pointer, so
// nothing destroys it at exit; main deletes it, and no call may follow that.
Fixture& TheFixture() {
  static Fixture* f = new Fixture();
  return *f;
}

// O_TRUNC makes each pass rewrite the same file from empty, and the descriptor goes out of scope
// inside the loop, so the close is timed too. A short write aborts instead of passing as a fast
// one.
void PlainFileWrite(benchmark::State& state) {
  Fixture& fx = TheFixture();
  for (auto _ : state) {
    UniqueFd fd(::openat(fx.dirFd.get(), "PLAIN.BIN", O_WRONLY | O_CREAT | O_TRUNC, 0666));
    if (::write(fd.get(), fx.bytes.data(), fx.bytes.size()) !=
        static_cast<ssize_t>(fx.bytes.size()))
      std::abort();
  }
}

// Calls the capture directly on this thread, without the socket or the daemon, so the gap between
// this figure and HotKeyToClosedFile is the cost of the round trip.
void CaptureInProcess(benchmark::State& state) {
  Fixture& fx = TheFixture();
  for (auto _ : state) fx.capture->CaptureScreen(PopUpRequest{fx.screen.State(), fx.dirFd.get()});
}

void HotKeyToClosedFile(benchmark::State& state) {
  Fixture& fx = TheFixture();
  std::string dir = (fx.root / "run").string();
  for (auto _ : state) {
    CallOutcome o = CallResident(
        dir, kSnapshotIdent, ResidentCall{RequestKind::kCapture, fx.screen.State(), true, 5000});
    // Any other outcome would time a call that got no answer from the daemon, so it ends the run.
    if (o.result != CallResult::kAnswered) std::abort();
  }
}

// InitGraph is inside the loop because starting the mode is part of the figure. Driver and mode
// are set again on each pass, so every pass makes the same request.
void DrawPatternScreen(benchmark::State& state) {
  Graphics g;
  g.RegisterDriver(CgaDriver());
  for (auto _ : state) {
    int driver = kCgaDriverNumber, mode = kCgaHiMode;
    g.InitGraph(driver, mode, "");
    pattern::DrawPattern(g, mode);
    benchmark::DoNotOptimize(g.memory().data());
  }
}

// The mode is started once, outside the loop, so a pass times just the 640 * 200 = 128000 PutPixel
// calls. The colour is the low bit of x ^ y, a checkerboard: (0,0) gives 0, (1,0) gives 1 and
// (1,1) gives 0.
void EveryPixelOnce(benchmark::State& state) {
  Graphics g;
  g.RegisterDriver(CgaDriver());
  int driver = kCgaDriverNumber, mode = kCgaHiMode;
  g.InitGraph(driver, mode, "");
  for (auto _ : state) {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 640; ++x) g.PutPixel(x, y, (x ^ y) & 1);
    }
    benchmark::DoNotOptimize(g.memory().data());
  }
}

// Wall time is needed for the daemon benchmark: its capture runs on another thread, which the CPU
// time of the calling thread would leave out. The others use the same clock so that the ratios
// compare like with like.
BENCHMARK(PlainFileWrite)->Unit(benchmark::kMicrosecond)->Repetitions(5)->UseRealTime();
BENCHMARK(CaptureInProcess)->Unit(benchmark::kMicrosecond)->Repetitions(5)->UseRealTime();
BENCHMARK(HotKeyToClosedFile)->Unit(benchmark::kMicrosecond)->Repetitions(5)->UseRealTime();
BENCHMARK(DrawPatternScreen)->Unit(benchmark::kMicrosecond)->Repetitions(5)->UseRealTime();
BENCHMARK(EveryPixelOnce)->Unit(benchmark::kMicrosecond)->Repetitions(5)->UseRealTime();

using SummaryReporter = bench::MedianReporter;

// The medians are in seconds: 0.012 prints as 12000.0 us and passes the 0.050 limit. A pair is
// printed only when both of its tested figures are positive. A missed target changes the printed
// text and not the exit status.
void PrintSummary(const SummaryReporter& r) {
  auto s = [&](const char* name) { return r.Of(name); };
  double plain = s("PlainFileWrite"), inProcess = s("CaptureInProcess"),
         hotKey = s("HotKeyToClosedFile");
  double draw = s("DrawPatternScreen"), pixels = s("EveryPixelOnce");
  std::printf("\nSnapshot and pattern summary (medians of 5, same run)\n");
  if (plain > 0 && hotKey > 0) {
    std::printf("  plain write of 16023 bytes        %8.1f us\n", plain * 1e6);
    std::printf("  capture in process                %8.1f us = %.1fx plain\n", inProcess * 1e6,
                inProcess / plain);
    std::printf(
        "  hot key to closed file (daemon)   %8.1f us = %.1fx plain (target below 50 ms)%s\n",
        hotKey * 1e6, hotKey / plain, hotKey < 0.050 ? "" : "  ** ABOVE TARGET **");
  }
  if (draw > 0 && pixels > 0) {
    std::printf(
        "  gpattern's drawing                %8.1f us = %.2fx every pixel once (target below 10 "
        "ms)%s\n",
        draw * 1e6, draw / pixels, draw < 0.010 ? "" : "  ** ABOVE TARGET **");
    std::printf("  every pixel once                  %8.1f us\n", pixels * 1e6);
  }
}

}  // namespace
}  // namespace vexo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vexo::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  vexo::PrintSummary(reporter);
  // Stops the daemon thread and removes the temporary tree. If a filter left every benchmark out,
  // this call first builds the fixture and then tears it down.
  delete &vexo::TheFixture();
  benchmark::Shutdown();
  return 0;
}
