/*
 * Checks the layer between a text program and its console: the cell screen, the mouse pointer
 * drawn over it, and reads of keys and buttons. A test queues events on a headless console, and
 * the reads take them in order, updating mouse position and shift state on the way. Cells written
 * to screen() reach the console on Flush or when the program waits. Input must be queued before
 * the read that waits for it, since the test runs on one thread.
 */
#include "platform/machine.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_console.h"

namespace vexo::platform {
namespace {

class MachineTest : public ::testing::Test {
 protected:
  // Declared before the machine, which is built from it: members are constructed in this order and
  // destroyed in reverse.
  HeadlessConsole console;
  Machine machine{console};
};

TEST_F(MachineTest, PointerOverlayWithTheDocumentMasks) {
  machine.screen().at(10, 5) = Cell{'X', 0x1E};
  // The first mask is ANDed with the cell and the second XORed in, colour in the high byte: 0x1E58
  // AND 0 is 0, and XOR 0x0704 gives character 4 in colour 07.
  machine.SetTextPointer(0x0000, 0x0704);
  console.Push([] {
    InputEvent e;
    e.kind = InputEvent::Kind::kMouseMove;
    e.col = 10;
    e.row = 5;
    return e;
  }());
  // The move does not end ReadKey, so a key has to follow it.
  console.PushKey(keys::kEsc);
  machine.ReadKey();
  EXPECT_EQ(machine.MouseCol(), 10);
  EXPECT_EQ(machine.MouseRow(), 5);

  // Hidden (the start state): the cell shows as it is.
  EXPECT_FALSE(machine.MouseVisible());
  machine.Flush();
  EXPECT_EQ(console.Shown().at(10, 5), (Cell{'X', 0x1E}));

  machine.ShowMouse();
  machine.Flush();
  EXPECT_EQ(console.Shown().at(10, 5), (Cell{4, 0x07}));  // ♦ in light grey
  EXPECT_EQ(machine.Composed().at(10, 5), (Cell{4, 0x07}));
  // The pointer is drawn over a copy: the text screen itself is untouched.
  EXPECT_EQ(machine.screen().at(10, 5), (Cell{'X', 0x1E}));
  EXPECT_EQ(console.Shown().at(11, 5), machine.screen().at(11, 5));

  machine.HideMouse();
  machine.Flush();
  EXPECT_EQ(console.Shown().at(10, 5), (Cell{'X', 0x1E}));
}

// The AND gives 0x1641 and the XOR 0x6141: the character A stays and only the colour byte changes.
TEST_F(MachineTest, DefaultPointerMasksInvertTheCellColours) {
  machine.screen().at(1, 1) = Cell{'A', 0x1E};
  EXPECT_EQ(machine.Composed().at(1, 1),
            (Cell{'A', 0x1E}));  // not drawn before the mouse says where it is
  console.PushClick(MouseButton::kLeft, 1, 1);
  machine.ReadKeyOrButton();
  machine.ShowMouse();
  // (0x1E41 AND 0x77FF) XOR 0x7700
  EXPECT_EQ(machine.Composed().at(1, 1), (Cell{'A', 0x61}));
}

TEST_F(MachineTest, ShowAndHideAreNotCounted) {
  struct Step {
    bool show;
    bool visible;
  };
  // A document's end hides the pointer outright: the next Show must bring it back.
  // clang-format off
  const Step steps[] = {{true, true},   {true, true},  {false, false},
                        {false, false}, {true, true}, {false, false}};
  // clang-format on
  for (const Step& s : steps) {
    if (s.show) {
      machine.ShowMouse();
    } else {
      machine.HideMouse();
    }
    EXPECT_EQ(machine.MouseVisible(), s.visible);
  }
}

TEST_F(MachineTest, ReadKeyOrButtonGivesButtonCodesAndThePosition) {
  struct Case {
    MouseButton button;
    std::uint16_t code;
    int col, row;
  };
  const Case cases[] = {
      {MouseButton::kLeft, kMouseLeftCode, 3, 4},
      {MouseButton::kRight, kMouseRightCode, 80, 25},
      {MouseButton::kBoth, kMouseBothCode, 40, 12},
  };
  // All clicks are queued before the first read, so the position must advance with each read and
  // not jump to the last click.
  for (const Case& c : cases) console.PushClick(c.button, c.col, c.row);
  console.PushKey(keys::kPgDn);
  for (const Case& c : cases) {
    EXPECT_EQ(machine.ReadKeyOrButton(), c.code);
    EXPECT_EQ(machine.MouseCol(), c.col);
    EXPECT_EQ(machine.MouseRow(), c.row);
  }
  EXPECT_EQ(machine.ReadKeyOrButton(), keys::kPgDn.word());
}

// The position depends on how far reading has got. ReadKey passes the click and the move and ends
// at column 50; ReadKeyOrButton stops at the click, so the move behind it must not show yet.
TEST_F(MachineTest, PositionIsTheOneOfTheClickEvenAfterLaterMoves) {
  console.PushClick(MouseButton::kLeft, 5, 6);
  InputEvent move;
  move.kind = InputEvent::Kind::kMouseMove;
  move.col = 50;
  move.row = 20;
  console.Push(move);
  console.PushKey(keys::kEnter);
  // KeyPressed takes the whole run up to the key into the type-ahead.
  EXPECT_TRUE(machine.KeyPressed());
  EXPECT_EQ(machine.ReadKey(), keys::kEnter);
  EXPECT_EQ(machine.MouseCol(), 50);

  console.PushClick(MouseButton::kLeft, 5, 6);
  console.Push(move);
  console.PushKey(keys::kEnter);
  EXPECT_EQ(machine.ReadKeyOrButton(), kMouseLeftCode);
  EXPECT_EQ(machine.MouseCol(), 5);
  EXPECT_EQ(machine.MouseRow(), 6);
  EXPECT_EQ(machine.ReadKeyOrButton(), keys::kEnter.word());
}

TEST_F(MachineTest, KeyboardReadsSkipMousePresses) {
  EXPECT_FALSE(machine.KeyPressed());
  console.PushClick(MouseButton::kLeft, 1, 1);
  EXPECT_FALSE(machine.KeyPressed());
  console.PushClick(MouseButton::kRight, 1, 1);
  console.PushText("x");
  EXPECT_EQ(machine.ReadKey(), CharKey('x'));
  EXPECT_FALSE(machine.KeyPressed());
}

TEST_F(MachineTest, ShiftStateFollowsTheEvents) {
  InputEvent shift;
  shift.kind = InputEvent::Kind::kShift;
  shift.shift.bits = ShiftState::kAlt | ShiftState::kLeftShift;
  console.Push(shift);
  EXPECT_FALSE(machine.KeyPressed());
  EXPECT_TRUE(machine.Shift().alt());
  EXPECT_TRUE(machine.Shift().leftShift());
  // The modifiers that come with a key replace the state: Alt and left Shift from before are gone,
  // not joined by Ctrl.
  console.PushKey(CharKey('a'), ShiftState{ShiftState::kCtrl});
  machine.ReadKey();
  EXPECT_EQ(machine.Shift(), ShiftState{ShiftState::kCtrl});
}

// Writing a cell presents nothing by itself; the reads and Pause do it before they wait, without a
// call to Flush.
TEST_F(MachineTest, ScreenReachesTheConsoleWhenTheProgramWaits) {
  machine.screen().at(2, 2) = Cell{'W', 0x4E};
  EXPECT_EQ(console.PresentCount(), 0);
  console.PushKey(keys::kEsc);
  machine.ReadKeyOrButton();
  EXPECT_EQ(console.Shown().at(2, 2), (Cell{'W', 0x4E}));

  machine.screen().at(2, 2) = Cell{'V', 0x4E};
  machine.Pause(40);
  EXPECT_EQ(console.Shown().at(2, 2), (Cell{'V', 0x4E}));
  EXPECT_EQ(console.NowMs(), 40u);
}

}  // namespace
}  // namespace vexo::platform
