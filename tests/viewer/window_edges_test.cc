// The edges of the windows: the bookmark across windows, mouse clicks at the
// ends of buttons, windows of two or three columns, and low memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer_rig.h"

namespace vexo {
namespace {

using platform::FunctionKey;
using platform::MouseButton;
using test::RectText;
using test::ViewerRig;
namespace keys = platform::keys;

int Pips(const ViewerRig& rig) {
  int pips = 0;
  for (const auto& e : rig.speaker.events()) pips += e.hz == 0;  // each pip ends in silence
  return pips;
}

// The bookmark names a line of the window on top: opening or closing a
// window forgets it, so "R" then only pips.
TEST(Bookmark, LivesOnlyInItsWindow) {
  std::string doc = "~Next~\n";
  for (int i = 2; i <= 40; ++i) doc += "main " + std::to_string(i) + "\n";
  doc += ".END: MAIN\n.TOPIC: Next\n";
  for (int i = 1; i <= 40; ++i) doc += "next " + std::to_string(i) + "\n";
  doc += ".END: Next\n";
  ViewerRig rig;
  rig.console.PushText("M");          // pip 1: main's first line marked
  rig.console.PushKey(keys::kEnter);  // opening Next forgets it
  rig.console.PushText("R");          // pip 2: no mark
  rig.console.PushKey(keys::kPgDn);
  rig.console.PushText("M");  // pip 3: Next's line 16 marked
  rig.console.PushKey(keys::kHome);
  rig.console.PushText("R");  // back to line 16, no pip
  rig.console.PushKey(FunctionKey(4, {}));
  rig.console.PushKey(keys::kEsc);  // closing forgets it
  rig.console.PushText("R");        // pip 4
  rig.console.PushKey(keys::kEsc);
  rig.RunDocument(doc);
  EXPECT_EQ(Pips(rig), 4);
  ASSERT_EQ(rig.probe.snaps.size(), 1u);
  EXPECT_EQ(test::RowBytes(rig.probe.snaps[0].screen, 3, 3, 9), "next 16");
  EXPECT_EQ(rig.viewer.session().bookmark, nullptr);
}

// A click activates only on the current button's shown cells: its last
// cell does, the one after it moves to the next button. A button cut by the
// window's edge can be clicked only where it shows; a click in a window
// without buttons moves nothing.
TEST(Mouse, ButtonEdges) {
  // Topic Edge: a 20-column interior from (4,4); Far starts in its last
  // column, so only "F" shows, at (23,4).
  const std::string doc =
      "~Edge~ ~Plain~\n.END: MAIN\n"
      ".TOPIC: Edge\n.WINDOW: 0,0,0,0,0,0,3,3,20,5\n" +
      std::string(19, ' ') +
      "~Far~\n"
      ".END: Edge\n.TOPIC: Plain\n.WINDOW: 0,0,0,0,0,0,3,3,20,5\nno buttons here\n.END: Plain\n";
  ViewerRig rig;
  rig.console.PushClick(MouseButton::kLeft, 6, 2);   // one past Edge: Plain is current
  rig.console.PushKey(FunctionKey(4, {}));           // 0
  rig.console.PushClick(MouseButton::kLeft, 3, 2);   // Edge is not current: back to Edge
  rig.console.PushClick(MouseButton::kLeft, 5, 2);   // Edge's last cell: opens Edge
  rig.console.PushClick(MouseButton::kLeft, 24, 4);  // past the edge (the frame): nothing opens
  rig.console.PushKey(FunctionKey(4, {}));           // 1
  rig.console.PushClick(MouseButton::kLeft, 23, 4);  // the shown "F": activates Far (missing)
  rig.console.PushKey(keys::kEsc);
  rig.console.PushKey(keys::kRight);
  rig.console.PushKey(keys::kEnter);                // Plain
  rig.console.PushClick(MouseButton::kLeft, 5, 4);  // no buttons: nothing
  rig.console.PushKey(FunctionKey(4, {}));          // 2
  rig.console.PushKey(keys::kEsc);
  rig.console.PushKey(keys::kEsc);
  rig.RunDocument(doc);
  const auto& snaps = rig.probe.snaps;
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(snaps[0].windows, 1);
  EXPECT_EQ(snaps[0].screen.cursorCol, 7);  // on Plain
  EXPECT_EQ(snaps[1].windows, 2);
  EXPECT_EQ(snaps[1].topic, "Edge");
  EXPECT_EQ(snaps[2].windows, 2);
  EXPECT_EQ(snaps[2].topic, "Plain");
  EXPECT_EQ(snaps[2].screen.cursorShape, platform::CursorShape::kHidden);
  ASSERT_EQ(rig.shownBoxes.size(), 1u);
  EXPECT_EQ(rig.shownBoxes[0].line1, "Topic: \"Far\" not found.");
}

// Windows with an interior of two or three columns: the marker shows only
// its right part and the header is cut, and nothing is drawn outside.
TEST(NarrowWindows, MarkerAndHeaderClipped) {
  struct Case {
    int width;
    std::string top;     // the top frame row, corners included
    std::string marker;  // the bottom frame row
  };
  const std::vector<Case> cases = {
      {2, "╔ L╗\n", "╚═↓╝\n"},
      {3, "╔ Lo╗\n", "╚══↓╝\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ViewerRig rig;
    WindowSettings s;
    s.left = 10;
    s.top = 5;
    s.width = static_cast<std::uint8_t>(c.width);
    s.height = 2;
    rig.OpenPlainWindow(s);
    // The plain window is titled "T": open one titled like a topic instead.
    DocWindow plain;
    rig.viewer.CloseTopWindow(plain);
    ASSERT_NE(rig.viewer.OpenTextWindow(s, "Long title"), nullptr);
    DocWindow w;
    w.firstLine = w.topLine = rig.MakeLines({"a", "b", "c"});
    const platform::TextScreen before = rig.machine.screen();
    rig.viewer.Redisplay(w);
    const platform::TextScreen& shown = rig.machine.screen();
    const int right = 10 + c.width + 1;
    EXPECT_EQ(RectText(shown, 10, 5, right, 5), c.top);
    EXPECT_EQ(RectText(shown, 10, 8, right, 8), c.marker);
    EXPECT_EQ(RectText(shown, right + 1, 1, 80, 25), RectText(before, right + 1, 1, 80, 25));
    rig.viewer.CloseTopWindow(w);
  }
}

// Too little memory before a button: a message, and nothing is done.
TEST(LowMemory, BeforeAButton) {
  ViewerLimits limits;
  limits.minFreeMemory = 64u << 20;  // more than the rig's heap holds
  ViewerRig rig(limits);
  rig.console.PushKey(keys::kEnter);
  rig.console.PushKey(FunctionKey(4, {}));
  rig.console.PushKey(keys::kEsc);
  rig.RunDocument("~SOUND:PIP BUTTON:Next TEXT:Go~\n.END: MAIN\n.TOPIC: Next\n.END: Next\n");
  ASSERT_EQ(rig.shownBoxes.size(), 1u);
  EXPECT_EQ(rig.shownBoxes[0].line1, "Insufficient memory to process button.");
  EXPECT_EQ(rig.shownBoxes[0].line2, "If possible, back out of window(s) to recover memory.");
  ASSERT_EQ(rig.probe.snaps.size(), 1u);
  EXPECT_EQ(rig.probe.snaps[0].windows, 1);
  EXPECT_TRUE(rig.probe.sounds.empty());
}

}  // namespace
}  // namespace vexo
