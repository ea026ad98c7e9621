#include "platform/headless/headless_console.h"

#include <gtest/gtest.h>

namespace vexo::platform {
namespace {

TEST(HeadlessConsoleTest, DeliversTheScriptInOrder) {
  HeadlessConsole con;
  con.PushText("a\r");
  con.PushKey(keys::kUp, ShiftState{ShiftState::kCtrl});
  con.PushClick(MouseButton::kRight, 7, 9);
  EXPECT_EQ(con.Remaining(), 5u);

  struct Expect {
    InputEvent::Kind kind;
    KeyWord key;
  };
  // clang-format off
  const Expect expected[] = {
      {InputEvent::Kind::kKey, CharKey('a')}, {InputEvent::Kind::kKey, keys::kEnter},
      {InputEvent::Kind::kKey, keys::kUp},    {InputEvent::Kind::kMousePress, {}},
      {InputEvent::Kind::kMouseRelease, {}},
  };
  // clang-format on
  for (const Expect& x : expected) {
    auto e = con.WaitEvent(-1);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind, x.kind);
    if (x.kind == InputEvent::Kind::kKey) { EXPECT_EQ(e->key, x.key); }
    if (x.key == keys::kUp) { EXPECT_TRUE(con.Shift().ctrl()); }
    if (x.kind == InputEvent::Kind::kMousePress) {
      EXPECT_EQ(e->button, MouseButton::kRight);
      EXPECT_EQ(e->col, 7);
      EXPECT_EQ(e->row, 9);
    }
  }
  EXPECT_EQ(con.Remaining(), 0u);
  EXPECT_EQ(con.NowMs(), 0u);  // events that were waiting took no time
}

TEST(HeadlessConsoleTest, VirtualClockMovesOnlyWhenWaitingOrSleeping) {
  HeadlessConsole con;
  EXPECT_EQ(con.NowMs(), 0u);
  con.SleepMs(250);
  EXPECT_EQ(con.NowMs(), 250u);
  EXPECT_FALSE(con.WaitEvent(0).has_value());
  EXPECT_EQ(con.NowMs(), 250u);
  // A timed wait on an empty script uses up its whole timeout: 250 + 1000 = 1250.
  EXPECT_FALSE(con.WaitEvent(1000).has_value());
  EXPECT_EQ(con.NowMs(), 1250u);
}

TEST(HeadlessConsoleTest, RecordsPresentsBellsAndChildRuns) {
  HeadlessConsole con;
  TextScreen s;
  s.at(3, 4) = Cell{'Z', 0x1E};
  con.Present(s);
  con.Bell();
  con.Bell();
  con.SuspendForChild();
  con.ResumeAfterChild();
  EXPECT_EQ(con.Shown(), s);
  EXPECT_EQ(con.PresentCount(), 1);
  EXPECT_EQ(con.BellCount(), 2);
  EXPECT_EQ(con.SuspendCount(), 1);
  EXPECT_EQ(con.ResumeCount(), 1);
  // Back from the child, the program has the device again: its next event.
  con.PushText("x");
  std::optional<InputEvent> e = con.WaitEvent(0);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, InputEvent::Kind::kFocusIn);
  e = con.WaitEvent(0);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, InputEvent::Kind::kKey);
}

TEST(HeadlessConsoleTest, WithoutAMouseMouseEventsAreSkipped) {
  HeadlessConsole con;
  con.SetMouse(false);
  EXPECT_FALSE(con.HasMouse());
  con.PushClick(MouseButton::kLeft, 1, 1);
  con.PushKey(keys::kEsc);
  // The click was queued first, so getting Esc here proves that both its press and its release
  // were passed over.
  auto e = con.WaitEvent(-1);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->key, keys::kEsc);
}

TEST(HeadlessConsoleDeathTest, WaitingOnAnEmptyScriptIsABrokenTest) {
  HeadlessConsole con;
  TextScreen s;
  s.at(1, 1) = Cell{'Q', 0x07};
  con.Present(s);
  const char* message = "the input script ran out while the program waited for input";
  // EXPECT_DEATH runs its statement in a child process, so con keeps its state and serves the
  // later checks too.
  EXPECT_DEATH(con.WaitEvent(-1), message);
  // The last screen shown is part of the message.
  EXPECT_DEATH(con.WaitEvent(-1), "\nQ   ");
  // Polling with a timeout for more than an hour of virtual time.
  EXPECT_DEATH(
      {
        for (;;) con.WaitEvent(1000);
      },
      message);
  // Sleeping between polls that take no time is waiting as well.
  EXPECT_DEATH(
      {
        for (;;) {
          con.WaitEvent(0);
          con.SleepMs(10);
        }
      },
      message);
  // A busy loop of polls that let no time pass at all.
  EXPECT_DEATH(
      {
        for (;;) con.WaitEvent(0);
      },
      message);
}

}  // namespace
}  // namespace vexo::platform
