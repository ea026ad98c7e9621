// Documents driven with scripted keys and clicks on the headless console:
// opening topics, the window stack, the request flags, the pick lists, the
// @-buttons, programs and the mark and return commands.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "viewer_rig.h"

namespace vexo {
namespace {

using platform::FunctionKey;
using platform::MouseButton;
using platform::ShiftState;
using test::Dump;
using test::RectAttrs;
using test::RectText;
using test::ViewerRig;
namespace keys = platform::keys;

const ShiftState kShift{ShiftState::kLeftShift};

// Main buttons in screen order: Setup, Colour settings, Go, Pick one, Empty, Leave.
constexpr std::string_view kDocument =
    "Welcome to the test document.\n"
    "~Setup~ and ~BUTTON:Colours TEXT:Colour settings~\n"
    "~BUTTON:Index TEXT:Go~ ~MENU:Setup|Colours|Long| TEXT:Pick one~\n"
    "~Empty~ ~@EXIT TEXT:Leave~\n"
    ".END: MAIN\n"
    ".TOPIC: Setup\n"
    ".WINDOW: 15,4,14,4,11,4,10,5,40,10\n"
    "Setting up.\n"
    "~Colours~ ~@MAINWINDOW TEXT:Home~ ~@EXIT TEXT:Back~\n"
    ".END: Setup\n"
    ".TOPIC: Colours\n"
    "Colour line.\n"
    ".END: Colours\n"
    ".TOPIC: Empty\n"
    ".END: Empty\n"
    ".TOPIC: Long\n"
    "Long line.\n"
    ".END: Long\n";

// Enter acts only in a document with topics.
constexpr std::string_view kOneTopic = ".END: MAIN\n.TOPIC: Other\n.END: Other\n";

void PushF(ViewerRig& rig, int n, ShiftState mods = {}) {
  rig.console.PushKey(FunctionKey(n, mods));
}
void PushEnter(ViewerRig& rig, int times = 1) {
  for (int i = 0; i < times; ++i) rig.console.PushKey(keys::kEnter);
}
void PushRight(ViewerRig& rig, int times) {
  for (int i = 0; i < times; ++i) rig.console.PushKey(keys::kRight);
}

TEST(Navigation, WindowStackFlagsAndKeepCurrent) {
  ViewerRig rig;
  PushF(rig, 3, kShift);  // keep current with no topic shown yet: nothing
  PushF(rig, 6);          // back to the main window from the main window: nothing
  PushF(rig, 4);          // snap 0: the main window
  PushEnter(rig);         // Setup
  PushF(rig, 4);          // snap 1
  PushEnter(rig);         // Colours, on top of Setup
  PushF(rig, 4);          // snap 2
  PushF(rig, 6);          // both close
  PushF(rig, 4);          // snap 3
  PushEnter(rig, 2);      // Setup, Colours again
  PushF(rig, 3, kShift);  // keep Colours only
  PushF(rig, 4);          // snap 4
  rig.console.PushKey(keys::kEsc);
  PushF(rig, 4);  // snap 5
  PushRight(rig, 1);
  PushEnter(rig);  // "Colour settings" opens Colours
  PushF(rig, 4);   // snap 6
  PushF(rig, 10);  // quit: every window closes
  rig.RunDocument(kDocument);

  const auto& snaps = rig.probe.snaps;
  ASSERT_EQ(snaps.size(), 7u);
  EXPECT_TRUE(rig.shownBoxes.empty());

  const platform::TextScreen& main = snaps[0].screen;
  EXPECT_EQ(snaps[0].windows, 1);
  EXPECT_EQ(snaps[0].topic, "");
  EXPECT_EQ(test::RowBytes(main, 2, 2, 30), "Welcome to the test document.");
  EXPECT_EQ(test::RowBytes(main, 3, 2, 26), "Setup and Colour settings");
  EXPECT_EQ(RectAttrs(main, 2, 3, 12, 3), "6F6F6F6F6F1E1E1E1E1E0E\n");

  const platform::TextScreen& setup = snaps[1].screen;
  EXPECT_EQ(snaps[1].windows, 2);
  EXPECT_EQ(snaps[1].topic, "Setup");
  EXPECT_EQ(RectText(setup, 10, 5, 10, 5) + RectText(setup, 51, 16, 51, 16), "╔\n╝\n");
  EXPECT_EQ(setup.at(10, 5).attr, 0x4E);
  EXPECT_EQ(RectText(setup, 28, 5, 34, 5), " Setup \n");
  EXPECT_EQ(RectAttrs(setup, 28, 5, 34, 5), "4B4B4B4B4B4B4B\n");
  EXPECT_EQ(test::RowBytes(setup, 6, 11, 21), "Setting up.");
  EXPECT_EQ(setup.at(11, 6).attr, 0x4F);
  // Current button: text foreground on black; the others: frame foreground on black.
  EXPECT_EQ(RectAttrs(setup, 11, 7, 19, 7), "0F0F0F0F0F0F0F4F0E\n");

  EXPECT_EQ(snaps[2].windows, 3);
  EXPECT_EQ(snaps[2].topic, "Colours");
  EXPECT_EQ(RectText(snaps[2].screen, 27, 5, 35, 5), " Colours \n");

  EXPECT_EQ(snaps[3].windows, 1);
  EXPECT_EQ(snaps[3].topic, test::kMainTitle);
  EXPECT_EQ(Dump(snaps[3].screen), Dump(main));

  EXPECT_EQ(snaps[4].windows, 2);
  EXPECT_EQ(snaps[4].topic, "Colours");
  EXPECT_EQ(RectText(snaps[4].screen, 27, 5, 35, 5), " Colours \n");
  EXPECT_EQ(test::RowBytes(snaps[4].screen, 6, 11, 22), "Colour line.");

  EXPECT_EQ(snaps[5].windows, 1);
  EXPECT_EQ(snaps[6].windows, 2);
  EXPECT_EQ(snaps[6].topic, "Colours");

  EXPECT_TRUE(rig.viewer.quitRequested);
  EXPECT_FALSE(rig.viewer.openAnotherRequested);
  EXPECT_EQ(rig.viewer.openWindowCount, 0);
  EXPECT_EQ(rig.kit.ShownCount(), 0);
}

TEST(Navigation, OpenAnotherUnwindsEveryWindow) {
  ViewerRig rig;
  PushEnter(rig, 2);
  PushF(rig, 10, kShift);
  rig.RunDocument(kDocument);
  EXPECT_TRUE(rig.viewer.openAnotherRequested);
  EXPECT_FALSE(rig.viewer.quitRequested);
  EXPECT_EQ(rig.viewer.openWindowCount, 0);
  EXPECT_EQ(rig.kit.ShownCount(), 0);
}

TEST(Navigation, MissingTopicsEmptySectionsAndQueuedButtons) {
  ViewerRig rig;
  PushRight(rig, 2);
  PushEnter(rig);  // Go: no topic Index
  PushRight(rig, 2);
  PushEnter(rig);  // Empty: a window without lines
  PushF(rig, 4);   // snap 0
  rig.console.PushKey(keys::kEsc);
  PushF(rig, 4);                     // snap 1
  rig.console.PushKey(keys::kHome);  // redraw: the first button is current again
  PushEnter(rig);                    // Setup
  PushRight(rig, 1);
  PushEnter(rig);  // @MAINWINDOW
  PushF(rig, 4);   // snap 2
  PushEnter(rig);  // Setup again
  PushRight(rig, 2);
  PushEnter(rig);  // @EXIT closes Setup only
  PushF(rig, 4);   // snap 3
  PushRight(rig, 5);
  PushEnter(rig);  // @EXIT in the main window ends the document
  rig.RunDocument(kDocument);

  ASSERT_EQ(rig.shownBoxes.size(), 1u);
  EXPECT_EQ(rig.shownBoxes[0].line1, "Topic: \"Go\" not found.");
  EXPECT_EQ(rig.shownBoxes[0].line2, "Solution: Correct document.");
  const auto& snaps = rig.probe.snaps;
  ASSERT_EQ(snaps.size(), 4u);
  EXPECT_EQ(snaps[0].windows, 2);
  EXPECT_EQ(snaps[0].topic, "Empty");
  EXPECT_EQ(RectText(snaps[0].screen, 64, 18, 67, 18), "════\n");
  EXPECT_EQ(snaps[0].screen.cursorShape, platform::CursorShape::kHidden);
  EXPECT_EQ(snaps[1].windows, 1);
  EXPECT_EQ(snaps[2].windows, 1);
  EXPECT_EQ(snaps[3].windows, 1);
  EXPECT_FALSE(rig.viewer.quitRequested);
  EXPECT_EQ(rig.viewer.openWindowCount, 0);
}

TEST(Navigation, PickListsLeaveNothingBehindOrOpenTheChoice) {
  ViewerRig rig;
  PushRight(rig, 3);
  PushF(rig, 4);                    // snap 0
  PushEnter(rig);                   // the menu's pick list...
  rig.console.PushKey(keys::kEsc);  // ...left without a choice
  PushF(rig, 4);                    // snap 1
  PushEnter(rig);
  rig.console.PushText("C");  // first letter: Colours
  PushF(rig, 4);              // snap 2
  rig.console.PushKey(keys::kEsc);
  PushF(rig, 2);              // every topic
  rig.console.PushText("l");  // Long
  PushF(rig, 4);              // snap 3
  rig.console.PushKey(keys::kEsc);
  rig.console.PushKey(keys::kEsc);
  rig.RunDocument(kDocument);

  const auto& snaps = rig.probe.snaps;
  ASSERT_EQ(snaps.size(), 4u);
  EXPECT_EQ(Dump(snaps[1].screen), Dump(snaps[0].screen));
  EXPECT_EQ(snaps[1].windows, 1);
  EXPECT_EQ(snaps[2].topic, "Colours");
  EXPECT_EQ(snaps[2].windows, 2);
  EXPECT_EQ(snaps[3].topic, "Long");
  EXPECT_TRUE(rig.shownBoxes.empty());
}

TEST(Navigation, DocumentWithoutTopics) {
  ViewerRig rig;
  PushEnter(rig);
  PushF(rig, 2);
  rig.console.PushKey(keys::kEsc);
  rig.RunDocument("Only a main topic ~Here~.\n");
  ASSERT_EQ(rig.shownBoxes.size(), 2u);
  EXPECT_EQ(rig.shownBoxes[0].line1, "Button not found.");
  EXPECT_EQ(rig.shownBoxes[0].line2, "(There are no additional topics in this document.)");
  EXPECT_EQ(rig.shownBoxes[1].line1, "There are no additional topics in this document.");
  EXPECT_EQ(rig.shownBoxes[1].line2, "");
}

TEST(Navigation, MouseClicks) {
  std::string doc = "~Long~ ~Other~\n.END: MAIN\n.TOPIC: Long\n~A~ ~B~\n";
  for (int i = 2; i <= 30; ++i) doc += "row " + std::to_string(i) + "\n";
  doc += ".END: Long\n.TOPIC: Other\nx\n.END: Other\n";
  ViewerRig rig;
  rig.probe.menuReply = 195;                           // the menu hands back F10
  rig.console.PushClick(MouseButton::kLeft, 3, 2);     // on the current button: activate
  PushF(rig, 4);                                       // snap 0
  rig.console.PushClick(MouseButton::kLeft, 40, 20);   // elsewhere: next button
  PushF(rig, 4);                                       // snap 1
  rig.console.PushClick(MouseButton::kLeft, 67, 18);   // down marker
  PushF(rig, 4);                                       // snap 2
  rig.console.PushClick(MouseButton::kLeft, 66, 18);   // up marker
  PushF(rig, 4);                                       // snap 3
  rig.console.PushClick(MouseButton::kRight, 40, 10);  // close
  PushF(rig, 4);                                       // snap 4
  rig.console.PushClick(MouseButton::kBoth, 40, 10);   // the menu
  rig.RunDocument(doc);

  const auto& snaps = rig.probe.snaps;
  ASSERT_EQ(snaps.size(), 5u);
  EXPECT_EQ(snaps[0].topic, "Long");
  EXPECT_EQ(RectText(snaps[0].screen, 64, 18, 67, 18), "═══↓\n");
  EXPECT_EQ(RectAttrs(snaps[1].screen, 3, 3, 5, 3), "0B1E0E\n");  // B is current now
  EXPECT_EQ(test::RowBytes(snaps[2].screen, 3, 3, 8), "row 16");
  EXPECT_EQ(RectText(snaps[2].screen, 64, 18, 67, 18), "══↑═\n");
  EXPECT_EQ(test::RowBytes(snaps[3].screen, 3, 3, 5), "A B");
  EXPECT_EQ(snaps[4].windows, 1);
  EXPECT_TRUE(rig.viewer.quitRequested);
}

// The stack a nested window costs, measured where F4 is carried out.
struct StackCost {
  std::size_t atMain = 0, perWindow = 0;
};
StackCost MeasureStackCost() {
  struct Meter final : ViewerCommands {
    explicit Meter(const platform::StackMeter& m) : meter(m) {}
    void ShowStatusWindow(Viewer&) override { readings.push_back(meter.InUse()); }
    const platform::StackMeter& meter;
    std::vector<std::size_t> readings;
  };
  ViewerRig rig;
  Meter meter(rig.stack);
  rig.viewer.SetCommands(&meter);
  PushF(rig, 4);
  PushEnter(rig);
  PushF(rig, 4);
  PushF(rig, 10);
  rig.RunDocument("~C1~\n.END: MAIN\n.TOPIC: C1\n~C2~\n.END: C1\n");
  EXPECT_EQ(meter.readings.size(), 2u);
  if (meter.readings.size() != 2u || meter.readings[1] <= meter.readings[0]) return {};
  return {meter.readings[0], meter.readings[1] - meter.readings[0]};
}

TEST(Navigation, StackThresholdRefusesAllButClosingCommands) {
  const StackCost cost = MeasureStackCost();
  ASSERT_GT(cost.perWindow, 0u);
  ViewerLimits limits;
  // About a dozen windows deep, whatever the build's frame sizes.
  limits.stackThreshold = cost.atMain + cost.perWindow * 10 + cost.perWindow / 2;
  ViewerRig rig(limits);
  constexpr int kChain = 150;
  std::string doc = "~C1~\n.END: MAIN\n";
  for (int i = 1; i <= kChain; ++i) {
    doc += ".TOPIC: C" + std::to_string(i) + "\n~C" + std::to_string(i + 1) + "~\n.END: C" +
           std::to_string(i) + "\n";
  }
  constexpr int kEnters = 120;
  PushEnter(rig, kEnters);
  rig.console.PushKey(keys::kEsc);  // closing still works
  PushEnter(rig, 2);                // one window again, then refused
  PushF(rig, 10);                   // and quitting unwinds them all
  rig.RunDocument(doc);

  ASSERT_FALSE(rig.shownBoxes.empty());
  const int deepest = rig.shownBoxes[0].windows;
  EXPECT_GE(deepest, 3);
  EXPECT_LT(deepest, kEnters);
  EXPECT_EQ(rig.shownBoxes.size(), static_cast<std::size_t>(kEnters - (deepest - 1) + 1));
  for (const auto& box : rig.shownBoxes) {
    EXPECT_EQ(box.line1, "Exceeding Stack Space Usage Threshold.");
    EXPECT_EQ(box.line2, "If possible, back out of window(s) to recover memory.");
    EXPECT_EQ(box.windows, deepest);
  }
  EXPECT_TRUE(rig.viewer.quitRequested);
  EXPECT_EQ(rig.viewer.openWindowCount, 0);
  EXPECT_EQ(rig.kit.ShownCount(), 0);
}

TEST(Navigation, ProgramButtonRunsAndTheScreenComesBack) {
  ViewerRig rig;
  const std::string out = rig.Path("out").string();
  PushF(rig, 4);
  PushEnter(rig);
  PushF(rig, 4);
  rig.console.PushKey(keys::kEsc);
  rig.RunDocument("~PROGRAM:echo hi > '" + out + "'; exit 3 TEXT:Run~ it\n" +
                  std::string(kOneTopic));

  ASSERT_EQ(rig.probe.snaps.size(), 2u);
  EXPECT_EQ(rig.probe.snaps[1].screen, rig.probe.snaps[0].screen);
  EXPECT_EQ(rig.console.SuspendCount(), 1);
  EXPECT_EQ(rig.console.ResumeCount(), 1);
  std::ifstream written(out);
  std::stringstream content;
  content << written.rdbuf();
  EXPECT_EQ(content.str(), "hi\n");
  EXPECT_TRUE(rig.shownBoxes.empty());  // a non-zero exit status is not an error
  EXPECT_EQ(rig.console.AfterChildLines(),
            std::vector<std::string>{"[exit status 3] Press Enter to return"});
}

// A command that fails keeps the normal screen until Enter, with its status;
// one that succeeds returns at once.
TEST(Navigation, ProgramStatusLines) {
  struct Case {
    std::string command;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"true", {}},
      {"no-such-command-here 2> /dev/null", {"[exit status 127] Press Enter to return"}},
      {"kill -TERM $$", {"[ended by signal 15] Press Enter to return"}},
  };
  for (const Case& c : cases) {
    ViewerRig rig;
    PushEnter(rig);
    rig.console.PushKey(keys::kEsc);
    rig.RunDocument("~PROGRAM:" + c.command + " TEXT:Run~\n" + std::string(kOneTopic));
    EXPECT_EQ(rig.console.AfterChildLines(), c.lines) << c.command;
    EXPECT_TRUE(rig.shownBoxes.empty()) << c.command;
  }
}

// A MENU: item with no topic names the topic chosen, not the button.
TEST(Navigation, MissingMenuTopicIsNamed) {
  ViewerRig rig;
  PushEnter(rig);
  rig.console.PushText("N");  // first letter: Nope
  rig.console.PushKey(keys::kEsc);
  rig.RunDocument(
      "~MENU:One|Two|Nope| TEXT:Pick~\n.END: MAIN\n.TOPIC: One\n.END: One\n"
      ".TOPIC: Two\n.END: Two\n");
  ASSERT_EQ(rig.shownBoxes.size(), 1u);
  EXPECT_EQ(rig.shownBoxes[0].line1, "Topic: \"Nope\" not found.");
}

TEST(Navigation, ProgramButtonNeedsALargeFreeBlock) {
  ViewerLimits limits;
  limits.programMemory = 64u << 20;
  ViewerRig rig(limits);
  PushEnter(rig);
  rig.console.PushKey(keys::kEsc);
  rig.RunDocument(std::string("~PROGRAM:true TEXT:Run~\n") + std::string(kOneTopic));
  ASSERT_EQ(rig.shownBoxes.size(), 1u);
  EXPECT_EQ(rig.shownBoxes[0].line1, "Insufficient memory to process button.");
  EXPECT_EQ(rig.shownBoxes[0].line2, "If possible, back out of window(s) to recover memory.");
  EXPECT_EQ(rig.console.SuspendCount(), 0);
}

TEST(Navigation, PipOnMarkAndOnReturnWithoutMark) {
  ViewerRig rig;
  std::string doc;
  for (int i = 1; i <= 40; ++i) doc += "row " + std::to_string(i) + "\n";
  rig.console.PushText("r");  // no mark yet: pip
  rig.console.PushKey(keys::kPgDn);
  rig.console.PushText("M");  // mark row 24: pip
  rig.console.PushKey(keys::kHome);
  rig.console.PushText("R");  // back to the mark, no pip
  PushF(rig, 4);
  rig.console.PushKey(keys::kEsc);
  rig.RunDocument(doc);

  const auto& events = rig.speaker.events();
  ASSERT_EQ(events.size(), 162u);
  for (int pip = 0; pip < 2; ++pip) {
    const std::size_t start = static_cast<std::size_t>(pip) * 81;
    for (std::size_t i = 0; i < 80; ++i) {
      EXPECT_EQ(events[start + i].hz, 2001);  // 1193180 div (1193180 div 2000)
      EXPECT_EQ(events[start + i].atMs, events[start].atMs + i);
    }
    EXPECT_EQ(events[start + 80], (platform::RecordingSpeaker::Event{0, events[start].atMs + 80}));
  }
  ASSERT_EQ(rig.probe.snaps.size(), 1u);
  EXPECT_EQ(test::RowBytes(rig.probe.snaps[0].screen, 2, 2, 7), "row 24");
}

TEST(Navigation, KeepCurrentThatCannotReopenLeavesTheNameWithoutBlanks) {
  // The first F4 takes the include file away, so that the main window's turn
  // of keep-current finds the topic but cannot load it again.
  struct Remover final : ViewerCommands {
    void ShowStatusWindow(Viewer& v) override {
      topics.push_back(v.currentTopicName.str());
      std::filesystem::remove(path);
    }
    std::filesystem::path path;
    std::vector<std::string> topics;
  };
  ViewerRig rig;
  Remover remover;
  remover.path = rig.Path("guide.txt");
  std::ofstream(remover.path) << "included\n";
  rig.viewer.SetCommands(&remover);
  PushEnter(rig, 2);                // Guide, then Other over it
  rig.console.PushKey(keys::kEsc);  // back in Guide, whose header is " Guide "
  PushF(rig, 4);
  PushF(rig, 3, kShift);
  PushF(rig, 4);
  rig.console.PushKey(keys::kEsc);
  rig.RunDocument("~Guide~\n.END: MAIN\n.TOPIC: Guide\n~Other~\n.INCLUDE: " +
                  remover.path.string() + "\n.END: Guide\n.TOPIC: Other\nx\n.END: Other\n");

  EXPECT_EQ(remover.topics, (std::vector<std::string>{" Guide ", "Guide"}));
  ASSERT_EQ(rig.shownBoxes.size(), 1u);  // the include file's reason
  EXPECT_EQ(rig.shownBoxes[0].line2, "File was not Found.");
  EXPECT_EQ(rig.shownBoxes[0].windows, 1);
  EXPECT_FALSE(rig.viewer.keepCurrentRequested);
}

TEST(Navigation, EveryClosedWindowGivesItsHeapBack) {
  ViewerRig rig;
  const std::string include = rig.Path("lines.txt").string();
  std::ofstream(include) << ".dot line ~A~ never shown\n~\n" << std::string(255, '~') << "\n";
  std::string doc =
      "~Long~ ~BUTTON:long TEXT:again~ ~MENU:Long|Empty| TEXT:menu~ ~@INDEX TEXT:all~ ~Empty~\n"
      ".END: MAIN\n.TOPIC: Long\n.WINDOW: 0,0,0,0,0,0,3,3,30,6\n~Long~\n";
  for (int i = 0; i < 40; ++i) doc += std::string(255, i % 3 == 0 ? '~' : 'a') + "\n";
  doc += ".INCLUDE: " + include + "\n.END: Long\n.TOPIC: Empty\n.END: Empty\n";

  const auto from = [&](int rights) {
    rig.console.PushKey(keys::kHome);  // redraw: the first button is current
    PushRight(rig, rights);
    PushEnter(rig);
  };
  PushF(rig, 4);  // the main window before any other was opened
  from(0);        // Long: scroll to the included lines and step through buttons
  for (int i = 0; i < 6; ++i) rig.console.PushKey(keys::kPgDn);
  PushRight(rig, 40);
  PushF(rig, 4);
  rig.console.PushKey(keys::kPgUp);
  rig.console.PushKey(keys::kEsc);
  PushF(rig, 4);
  from(1);            // BUTTON:
  PushRight(rig, 1);  // the empty buttons are stepped over: Long again
  PushEnter(rig);
  rig.console.PushKey(keys::kEsc);
  rig.console.PushKey(keys::kEsc);
  PushF(rig, 4);
  from(2);  // MENU:, choosing the empty section
  rig.console.PushText("E");
  rig.console.PushKey(keys::kEsc);
  PushF(rig, 4);
  from(3);  // @INDEX, then three windows above the main one
  rig.console.PushText("L");
  PushEnter(rig, 2);
  PushF(rig, 6);
  PushF(rig, 4);
  from(4);  // the empty section
  rig.console.PushKey(keys::kEsc);
  PushF(rig, 4);
  rig.console.PushKey(keys::kEsc);
  rig.RunDocument(doc);

  const auto& snaps = rig.probe.snaps;
  ASSERT_EQ(snaps.size(), 7u);
  // The page from line 37: the lines of empty buttons show blank, and the
  // included "." line takes no row.
  const std::string a(30, 'a'), blank(30, ' ');
  EXPECT_EQ(snaps[1].windows, 2);
  EXPECT_EQ(test::Interior(snaps[1].screen, 3, 3, 34, 10),
            a + "\n" + blank + "\n" + a + "\n" + a + "\n" + blank + "\n" + blank + "\n");
  for (std::size_t i = 2; i < snaps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(snaps[i].windows, 1);
    EXPECT_EQ(snaps[i].heapFree, snaps[0].heapFree);
  }
  EXPECT_TRUE(rig.shownBoxes.empty());
}

}  // namespace
}  // namespace vexo
