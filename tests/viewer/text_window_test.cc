// Drawing and scrolling a topic window: what the rows and the bottom frame
// show after each scroll command.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/golden_screen.h"
#include "viewer_rig.h"

namespace vexo {
namespace {

using test::ViewerRig;

// A 20x5 interior at (2,2): frame corners (2,2) and (23,8).
WindowSettings SmallWindow() {
  WindowSettings s;
  s.left = 2;
  s.top = 2;
  s.width = 20;
  s.height = 5;
  s.textAttr = 0x1E;
  s.frameAttr = 0x1B;
  return s;
}
constexpr int kLeft = 2, kTop = 2, kRight = 23, kBottom = 8, kRows = 5;

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

// The marker's four cells on the bottom frame line, as UTF-8.
std::string Marker(const platform::TextScreen& s) {
  return test::RectText(s, kRight - 4, kBottom, kRight - 1, kBottom);
}

int TopNumber(const DocWindow& w) {
  if (w.topLine == nullptr) return 0;
  return std::stoi(std::string(w.topLine->text().substr(5)));
}

TEST(Scrolling, EdgeRulesForShortEqualAndLongSections) {
  // Ops: d LineDown, u LineUp, n PageDown, p PageUp, t ScrollToTop.
  struct Case {
    int lines;
    std::string ops;
    std::vector<int> tops;  // the top line's number after each op
    std::string marker;     // after the last op
  };
  const std::vector<Case> cases = {
      {3, "dnup", {1, 1, 1, 1}, "════\n"},
      {4, "dd", {2, 2}, "══↑═\n"},          // visibleRows - 1 lines still move once
      {5, "nddd", {1, 2, 3, 3}, "══↑═\n"},  // two rows end up empty
      {6, "np", {6, 1}, "═══↓\n"},
      {12, "nnnppu", {6, 11, 11, 6, 1, 1}, "═══↓\n"},
      {12, "ddpt", {2, 3, 1, 1}, "═══↓\n"},  // fewer than a page above: back to the first line
      {12, "nn", {6, 11}, "══↑═\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, ops " + c.ops);
    ViewerRig rig;
    rig.OpenPlainWindow(SmallWindow());
    DocWindow w;
    w.firstLine = w.topLine = rig.MakeLines(Numbered(c.lines));
    rig.viewer.Redisplay(w);
    EXPECT_EQ(w.visibleRows, kRows);
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      switch (c.ops[i]) {
        case 'd': rig.viewer.LineDown(w); break;
        case 'u': rig.viewer.LineUp(w); break;
        case 'n': rig.viewer.PageDown(w); break;
        case 'p': rig.viewer.PageUp(w); break;
        case 't': rig.viewer.ScrollToTop(w); break;
      }
      EXPECT_EQ(TopNumber(w), c.tops[i]) << "after op " << i;
    }
    const platform::TextScreen& s = rig.machine.screen();
    EXPECT_EQ(Marker(s), c.marker);
    // The first row shows the top line, padded to the interior width.
    std::string first = "line " + std::to_string(c.tops.back());
    EXPECT_EQ(test::RowBytes(s, kTop + 1, kLeft + 1, kRight - 1),
              first + std::string(20 - first.size(), ' '));
    rig.viewer.CloseTopWindow(w);
  }
}

// "." lines take no row, so they count for neither the marker nor the
// scrolling: a section that ends in them ends where its last shown line is.
TEST(Scrolling, HiddenLinesAreNotCounted) {
  auto withHidden = [](std::vector<std::string> lines, std::size_t at, int count) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(count),
                 ".COMMENT: hidden");
    return lines;
  };
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    std::string ops;
    std::vector<int> tops;
    std::string marker;
  };
  const std::vector<Case> cases = {
      {"five shown, many hidden after", withHidden(Numbered(5), 5, 40), "ndd", {1, 2, 3}, "══↑═\n"},
      {"six shown, hidden after", withHidden(Numbered(6), 6, 40), "ndn", {6, 6, 6}, "══↑═\n"},
      {"hidden first", withHidden(Numbered(7), 0, 3), "dnpu", {2, 7, 2, 1}, "═══↓\n"},
      {"hidden between", withHidden(Numbered(12), 5, 30), "ndpuu", {6, 7, 2, 1, 1}, "═══↓\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + ", ops " + c.ops);
    ViewerRig rig;
    rig.OpenPlainWindow(SmallWindow());
    DocWindow w;
    w.firstLine = w.topLine = rig.MakeLines(c.lines);
    rig.viewer.Redisplay(w);
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      switch (c.ops[i]) {
        case 'd': rig.viewer.LineDown(w); break;
        case 'u': rig.viewer.LineUp(w); break;
        case 'n': rig.viewer.PageDown(w); break;
        case 'p': rig.viewer.PageUp(w); break;
      }
      const TextLine* top = FirstShownFrom(w.topLine);
      ASSERT_NE(top, nullptr);
      EXPECT_EQ(std::stoi(std::string(top->text().substr(5))), c.tops[i]) << "after op " << i;
    }
    const platform::TextScreen& s = rig.machine.screen();
    EXPECT_EQ(Marker(s), c.marker);
    std::string first = "line " + std::to_string(c.tops.back());
    EXPECT_EQ(test::RowBytes(s, kTop + 1, kLeft + 1, kRight - 1),
              first + std::string(20 - first.size(), ' '));
    rig.viewer.CloseTopWindow(w);
  }
}

TEST(Redisplay, RowsMarkerAndButtonAttributes) {
  ViewerRig rig;
  WindowSettings settings = SmallWindow();
  settings.frameAttr = 0x3A;  // light green on cyan
  rig.OpenPlainWindow(settings);
  DocWindow w;
  w.firstLine = w.topLine = rig.MakeLines({
      std::string(30, 'L'),             // cut at the interior width
      ".COMMENT: never shown",          // takes no row
      "a\tb ~One~ ~Two~",               // tab expanded before the buttons are found
      std::string(19, ' ') + "~Far~",   // starts in the last column, the rest cut
      std::string(25, ' ') + "~Gone~",  // wholly beyond the right edge
  });
  rig.viewer.Redisplay(w);
  const platform::TextScreen& s = rig.machine.screen();
  // The rows cut at the interior's width, the marker in the frame's
  // attribute, the first button current (text foreground on black) and the
  // others in the frame's foreground on black.
  EXPECT_TRUE(test::MatchesGolden(s, "redisplay_buttons"));
  EXPECT_EQ(s.cursorCol, kLeft + 7);
  EXPECT_EQ(s.cursorRow, kTop + 2);
  EXPECT_EQ(s.cursorShape, platform::CursorShape::kNormal);

  // Every button is recorded, those past the edge included; selecting them
  // writes nothing outside the interior and hides the cursor for the one that
  // cannot be seen.
  std::vector<std::string> texts;
  for (const Button* b = w.firstButton; b != nullptr; b = b->next) texts.emplace_back(b->text());
  EXPECT_EQ(texts, (std::vector<std::string>{"One", "Two", "Far", "Gone"}));
  const platform::TextScreen before = s;
  rig.viewer.NextButton(w);
  rig.viewer.NextButton(w);
  EXPECT_EQ(s.at(kRight - 1, kTop + 3).attr, 0x0E);
  EXPECT_EQ(s.cursorShape, platform::CursorShape::kNormal);
  rig.viewer.NextButton(w);
  EXPECT_EQ(w.currentButton->text(), "Gone");
  EXPECT_EQ(s.cursorShape, platform::CursorShape::kHidden);
  EXPECT_EQ(test::RectText(s, kRight, 1, 80, 25), test::RectText(before, kRight, 1, 80, 25));
  rig.viewer.NextButton(w);  // wraps around to the first
  EXPECT_EQ(w.currentButton, w.firstButton);
  rig.viewer.PrevButton(w);
  EXPECT_EQ(w.currentButton, w.lastButton);
  rig.viewer.CloseTopWindow(w);
}

TEST(Redisplay, EmptySectionClearsEveryRowAndHidesTheCursor) {
  ViewerRig rig;
  rig.OpenPlainWindow(SmallWindow());
  DocWindow w;
  rig.viewer.Redisplay(w);
  const platform::TextScreen& s = rig.machine.screen();
  std::string blank;
  for (int row = 0; row < kRows; ++row) blank += std::string(20, ' ') + "\n";
  EXPECT_EQ(test::Interior(s, kLeft, kTop, kRight, kBottom), blank);
  EXPECT_EQ(Marker(s), "════\n");
  EXPECT_EQ(w.currentButton, nullptr);
  EXPECT_EQ(s.cursorShape, platform::CursorShape::kHidden);
  rig.viewer.PageUp(w);
  rig.viewer.LineDown(w);
  rig.viewer.PageDown(w);
  EXPECT_EQ(w.topLine, nullptr);
  rig.viewer.CloseTopWindow(w);
}

TEST(TextWindows, FitAndAttributes) {
  struct Fit {
    int left, top, width, height;
    bool kept;
  };
  // clang-format off
  const std::vector<Fit> fits = {
      {2, 2, 65, 15, true},  {1, 1, 78, 22, true},  {10, 5, 40, 10, true},
      {2, 2, 78, 15, false},  // left + width = 80
      {0, 2, 10, 10, false},  {2, 0, 10, 10, false}, {2, 2, 1, 10, false},
      {2, 2, 10, 1, false},   {2, 14, 10, 11, false},  // top + height = 25
      {0, 0, 0, 0, false},
  };
  // clang-format on
  for (const Fit& f : fits) {
    WindowSettings s;
    s.left = static_cast<std::uint8_t>(f.left);
    s.top = static_cast<std::uint8_t>(f.top);
    s.width = static_cast<std::uint8_t>(f.width);
    s.height = static_cast<std::uint8_t>(f.height);
    s.textAttr = 0x4F;
    FitWindowSettings(s);
    SCOPED_TRACE(std::to_string(f.left) + "," + std::to_string(f.top) + " " +
                 std::to_string(f.width) + "x" + std::to_string(f.height));
    if (f.kept) {
      EXPECT_EQ(s.left, f.left);
      EXPECT_EQ(s.width, f.width);
      EXPECT_EQ(s.height, f.height);
    } else {
      EXPECT_EQ(s.left, 2);
      EXPECT_EQ(s.top, 2);
      EXPECT_EQ(s.width, 65);
      EXPECT_EQ(s.height, 15);
    }
    EXPECT_EQ(s.textAttr, 0x4F);
  }

  struct Attrs {
    std::uint8_t text, frame, selected, button;
  };
  const std::vector<Attrs> attrs = {
      {0x1E, 0x1B, 0x0E, 0x0B},
      {0x70, 0x30, 0x07, 0x70},  // black foregrounds
      {0x71, 0x31, 0x07, 0x70},  // blue foregrounds
      {0x4F, 0x4E, 0x0F, 0x0E},
  };
  for (const Attrs& a : attrs) {
    WindowSettings s;
    s.textAttr = a.text;
    s.frameAttr = a.frame;
    DisplayAttrs d = TopicDisplayAttrs(s);
    EXPECT_EQ(d, (DisplayAttrs{a.text, a.frame, a.selected, a.button}));
  }
}

TEST(TextWindows, OpenAndCloseKeepTheStackInStep) {
  ViewerRig rig;
  rig.OpenPlainWindow(SmallWindow());
  const platform::TextScreen withOne = rig.machine.screen();
  EXPECT_EQ(rig.viewer.openWindowCount, 2);
  EXPECT_EQ(rig.viewer.currentTopicName, "T");
  WindowSettings second = SmallWindow();
  second.left = 5;
  second.textAttr = 0x70;
  second.frameAttr = 0x71;
  ASSERT_NE(rig.viewer.OpenTextWindow(second, "Second"), nullptr);
  EXPECT_EQ(rig.viewer.displayAttrs(), (DisplayAttrs{0x70, 0x71, 0x07, 0x70}));
  DocWindow w;
  rig.viewer.CloseTopWindow(w);
  EXPECT_TRUE(w.closed);
  EXPECT_EQ(rig.viewer.openWindowCount, 2);
  EXPECT_EQ(rig.viewer.currentTopicName, " T ");
  EXPECT_EQ(rig.viewer.displayAttrs(), TopicDisplayAttrs(SmallWindow()));
  EXPECT_EQ(rig.machine.screen(), withOne);
  DocWindow t;
  rig.viewer.CloseTopWindow(t);
  DocWindow main;
  rig.viewer.CloseTopWindow(main);
  EXPECT_EQ(rig.viewer.openWindowCount, 0);
  // The bottom entry stays: the main window's attributes are kept.
  EXPECT_EQ(rig.viewer.displayAttrs(), (DisplayAttrs{0x1E, 0x1B, 0x6F, 0x0E}));
}

TEST(TextWindows, NoWindowWhenMemoryIsShort) {
  ViewerLimits limits;
  limits.minFreeMemory = 64u << 20;  // more than the rig's heap holds
  ViewerRig rig(limits);
  rig.OpenPlainWindow(SmallWindow());
  EXPECT_EQ(rig.viewer.openWindowCount, 1);
  ASSERT_EQ(rig.shownBoxes.size(), 1u);
  EXPECT_EQ(rig.shownBoxes[0].line1, "Insufficient memory to open window.");
  EXPECT_EQ(rig.shownBoxes[0].line2, "");
}

}  // namespace
}  // namespace vexo
