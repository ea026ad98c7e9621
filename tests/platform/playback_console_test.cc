// The playback console of --render: events go to a program only when it waits
// idle (or has polled for long), and the end is told once.

#include "platform/headless/playback_console.h"

#include <gtest/gtest.h>

namespace vexo::platform {
namespace {

TEST(PlaybackConsoleTest, EventsWaitForTheProgramToBeIdle) {
  PlaybackConsole console;
  console.Push(InputEvent::Key(keys::kEnter));
  console.Push(InputEvent::Key(keys::kPgDn));
  int done = 0;
  TextScreen last;
  console.OnDone([&](const TextScreen& shown) {
    ++done;
    last = shown;
  });
  // Polls while drawing and animating get nothing and move the clock only.
  EXPECT_FALSE(console.WaitEvent(0).has_value());
  console.SleepMs(9);
  EXPECT_FALSE(console.WaitEvent(5).has_value());
  EXPECT_EQ(console.NowMs(), 14u);
  EXPECT_EQ(console.Remaining(), 2u);
  // Idle: the next event.
  EXPECT_EQ(console.WaitEvent(-1)->key, keys::kEnter);
  EXPECT_EQ(console.WaitEvent(-1)->key, keys::kPgDn);
  EXPECT_EQ(done, 0);
  TextScreen screen;
  screen.Put(1, 1, Cell{'X', 0x1E});
  console.Present(screen);
  // Idle with nothing left: done, once, with the screen shown; then Esc.
  EXPECT_EQ(console.WaitEvent(-1)->key, keys::kEsc);
  EXPECT_EQ(console.WaitEvent(-1)->key, keys::kEsc);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(last, screen);
  EXPECT_TRUE(console.done());
}

TEST(PlaybackConsoleTest, AProgramThatOnlyPollsGetsItsEventsInTheEnd) {
  PlaybackConsole console;
  console.Push(InputEvent::Key(keys::kEsc));
  int done = 0;
  console.OnDone([&](const TextScreen&) { ++done; });
  std::optional<InputEvent> e;
  int polls = 0;
  while (!(e = console.WaitEvent(0)) && polls < 1'000'000) ++polls;
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->key, keys::kEsc);
  while (!(e = console.WaitEvent(100)) && polls < 2'000'000) ++polls;
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(console.HasMouse());
}

}  // namespace
}  // namespace vexo::platform
