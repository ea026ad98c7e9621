// The keys readers bring from other programs, in the main window: End, Tab,
// Shift-Tab, "/", "n", "?", "q", Ctrl-C, and the mouse wheel.

#include <gtest/gtest.h>

#include <string>

#include "viewer_rig.h"

namespace vexo {
namespace {

using platform::FunctionKey;
using platform::InputEvent;
using platform::KeyWord;
using platform::ShiftState;
using test::RectAttrs;
using test::ViewerRig;

// Three buttons on the first row, then lines 2 to 40: more than a page.
std::string LongDocument() {
  std::string doc = "~A~ ~B~ ~C~\n";
  for (int i = 2; i <= 40; ++i) doc += "line " + std::to_string(i) + "\n";
  return doc + ".END: MAIN\n.TOPIC: A\nin A\n.END: A\n";
}

struct Recorder final : ViewerCommands {
  void ShowStatusWindow(Viewer& v) override { screens.push_back(v.machine().screen()); }
  void StringSearch(Viewer&, DocWindow&, bool askNew) override { searches += askNew ? 'N' : 'R'; }
  void ShowHelpIndex(Viewer&) override { ++helps; }
  std::vector<platform::TextScreen> screens;
  std::string searches;
  int helps = 0;
};

void Snap(ViewerRig& rig) { rig.console.PushKey(FunctionKey(4, {})); }

TEST(FamiliarKeys, EndAndTheWheelScrollTheWindowUnderThePointer) {
  ViewerRig rig;
  Recorder rec;
  rig.viewer.SetCommands(&rec);
  rig.console.PushKey(KeyWord{0, platform::scan::kEnd});
  Snap(rig);
  rig.console.Push(InputEvent::Wheel(-1, 40, 10));  // three lines up
  Snap(rig);
  rig.console.Push(InputEvent::Wheel(1, 40, 25));  // on the frame: still the window
  Snap(rig);
  rig.console.PushKey(KeyWord{0, platform::scan::kEnd});  // at the bottom already
  Snap(rig);
  rig.console.PushText("q");
  rig.RunDocument(LongDocument());

  ASSERT_EQ(rec.screens.size(), 4u);
  // 23 interior rows: the last page shows lines 18 to 40.
  EXPECT_EQ(test::RowBytes(rec.screens[0], 2, 2, 8), "line 18");
  EXPECT_EQ(test::RowBytes(rec.screens[0], 24, 2, 8), "line 40");
  EXPECT_EQ(test::RowBytes(rec.screens[1], 2, 2, 8), "line 15");
  EXPECT_EQ(test::RowBytes(rec.screens[2], 2, 2, 8), "line 18");
  EXPECT_EQ(rec.screens[3], rec.screens[2]);
  EXPECT_TRUE(rig.viewer.quitRequested);
}

TEST(FamiliarKeys, TabSearchHelpAndCtrlC) {
  ViewerRig rig;
  Recorder rec;
  rig.viewer.SetCommands(&rec);
  rig.console.PushKey(platform::keys::kTab);  // to B
  Snap(rig);
  rig.console.PushKey(KeyWord{0, platform::scan::kTab}, ShiftState{ShiftState::kLeftShift});
  Snap(rig);
  rig.console.PushText("/n?");
  rig.console.PushKey(KeyWord{3, 0x2E});  // Ctrl-C
  rig.RunDocument(LongDocument());

  ASSERT_EQ(rec.screens.size(), 2u);
  // The current button in 0x6F, the others in 0x0E, the blanks in 0x1E.
  EXPECT_EQ(RectAttrs(rec.screens[0], 2, 2, 6, 2), "0E1E6F1E0E\n");
  EXPECT_EQ(RectAttrs(rec.screens[1], 2, 2, 6, 2), "6F1E0E1E0E\n");
  EXPECT_EQ(rec.searches, "NR");
  EXPECT_EQ(rec.helps, 1);
  EXPECT_TRUE(rig.viewer.quitRequested);
}

TEST(FamiliarKeys, QQuitsFromATopicWindow) {
  ViewerRig rig;
  rig.console.PushKey(platform::keys::kEnter);  // opens A
  rig.console.PushText("q");
  rig.RunDocument(LongDocument());
  EXPECT_TRUE(rig.viewer.quitRequested);
  EXPECT_EQ(rig.kit.ShownCount(), 0);
}

}  // namespace
}  // namespace vexo
