// The installation when the capture buffer cannot be had: the falling tune,
// the message, exit code 1, and nothing else done.
#include "snapshot/install.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/headless/headless_console.h"
#include "platform/sound/speaker.h"

namespace {
// An allocation of exactly this many bytes fails while it is set.
std::atomic<std::size_t> failingSize{0};
}  // namespace

namespace {
void* Allocate(std::size_t n) noexcept {
  if (n != 0 && n == failingSize.load()) return nullptr;
  return std::malloc(n == 0 ? 1 : n);
}
void* AllocateOrThrow(std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
}  // namespace

// The test program's allocations, every plain form, with one size that can be
// made to fail.
void* operator new(std::size_t n) { return AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vexo::snapshot {
namespace {

TEST(InstallTest, NoCaptureBufferStopsWithItsMessage) {
  platform::HeadlessConsole clock;
  platform::RecordingSpeaker speaker{clock};
  platform::SpeakerUnit unit{speaker, clock};
  platform::ResidentManager manager("/nonexistent");
  platform::Graphics graphics;
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);

  failingSize = kCaptureBufferSize;
  const int rc = InstallSnapshot(manager, graphics, unit, out);
  failingSize = 0;

  EXPECT_EQ(rc, kNotInstalledExitCode);
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(out);
  // Before the banner, and the graphics library never started.
  EXPECT_EQ(text, "Memory Allocation Error for buffer.\n");
  EXPECT_FALSE(graphics.Started());
  // The falling tune, as the speaker unit plays it.
  platform::HeadlessConsole refClock;
  platform::RecordingSpeaker refSpeaker{refClock};
  platform::SpeakerUnit refUnit{refSpeaker, refClock};
  refUnit.PlayDownSound();
  ASSERT_FALSE(refSpeaker.events().empty());
  ASSERT_EQ(speaker.events().size(), refSpeaker.events().size());
  for (std::size_t i = 0; i < refSpeaker.events().size(); ++i) {
    EXPECT_EQ(speaker.events()[i].hz, refSpeaker.events()[i].hz) << "tone " << i;
  }
}

}  // namespace
}  // namespace vexo::snapshot
