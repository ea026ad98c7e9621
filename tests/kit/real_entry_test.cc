/*
 * Checks the number prompt from its parts to the whole: text to number, number to text, then
 * editing with scripted keys. The keys are queued on the headless console before EditReal is
 * called, because the call does not come back until the entry ends. A console callback copies the
 * prompt's row at each event, so the screens in between can be compared afterwards.
 */
#include "kit/real_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/screen_text.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"

namespace vexo::platform {
namespace {

TEST(ParseReal, Table) {
  struct Row {
    const char* text;
    std::optional<double> value;
  };
  // clang-format off
  const Row rows[] = {
      {"1.5", 1.5},   {"0", 0.0},      {"100", 100.0}, {"+2", 2.0},     {"-3.25", -3.25},
      {".5", 0.5},    {"5.", 5.0},     {"1e2", 100.0}, {"2.5E-1", 0.25}, {"", std::nullopt},
      {"abc", std::nullopt}, {"1.2.3", std::nullopt}, {"1e", std::nullopt}, {"inf", std::nullopt},
      {"nan", std::nullopt}, {"--1", std::nullopt}, {"+-1", std::nullopt}, {"1 2", std::nullopt},
      {".", std::nullopt},    {"0x10", std::nullopt},
  };
  // clang-format on
  for (const Row& r : rows) EXPECT_EQ(ParseReal(r.text), r.value) << r.text;
}

TEST(RealEntryText, DecimalsThatFit) {
  // At most five decimals in at most seven characters: 54.5 with five would be 54.50000, eight
  // characters, so one decimal is given up.
  EXPECT_EQ(RealEntryText(1.5, 5, 7).view(), "1.50000");
  EXPECT_EQ(RealEntryText(54.5, 5, 7).view(), "54.5000");
  EXPECT_EQ(RealEntryText(100, 5, 7).view(), "100.000");
  EXPECT_EQ(RealEntryText(12.345678, 5, 7).view(), "12.3457");  // rounded, not cut
}

class RealEntryTest : public ::testing::Test {
 protected:
  RealEntryLayout Layout() {
    RealEntryLayout layout;
    layout.row = 6;
    layout.col = 4;
    layout.prompt = "Value (0-10): ";
    layout.promptAttr = 0x5E;
    layout.fieldAttr = 0x1F;
    layout.lowest = 0;
    layout.highest = 10;
    return layout;
  }
  // The order matters: machine is built on console, and kit on machine and heap.
  HeadlessConsole console;
  Machine machine{console};
  Heap heap{1 << 20};
  WindowKit kit{machine, heap};
};

TEST_F(RealEntryTest, RefusesUntilValidThenAccepts) {
  std::vector<std::string> rows;
  // The copy is taken before the key acts, so rows[n] shows the effect of the first n keys.
  console.OnEvent([&](const TextScreen& s) { rows.push_back(test::RowBytes(s, 6, 4, 25)); });
  console.PushKey(CtrlKey('Y'));
  // 11 parses but lies above the highest value of 10, so Enter is refused just as it is later for
  // x.
  console.PushText("11");
  console.PushKey(keys::kEnter);
  console.PushKey(keys::kSpace);  // after the refusal
  console.PushKey(keys::kBackspace);
  console.PushKey(keys::kBackspace);
  console.PushText("x");
  console.PushKey(keys::kEnter);
  console.PushKey(keys::kSpace);
  console.PushKey(keys::kBackspace);
  console.PushText("7.25");
  console.PushKey(keys::kEnter);
  double value = 2.5;
  EXPECT_TRUE(EditReal(kit, Layout(), value));
  EXPECT_EQ(value, 7.25);
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0], "Value (0-10): 2.50000 ");  // the starting value, 5 decimals
  EXPECT_EQ(rows[4], "Invalid number. Press ");  // on the prompt's row
  EXPECT_EQ(rows[5], "Value (0-10): 11      ");  // edited again
  EXPECT_EQ(rows[9], "Invalid number. Press ");
  // The prompt in its colour, the 8-cell field right after it in its own.
  EXPECT_EQ(test::RectAttrs(machine.screen(), 16, 6, 26, 6), "5E5E1F1F1F1F1F1F1F1F07\n");
}

TEST_F(RealEntryTest, EscKeepsTheValue) {
  console.PushText("3");
  console.PushKey(keys::kEsc);
  double value = 2.5;
  EXPECT_FALSE(EditReal(kit, Layout(), value));
  EXPECT_EQ(value, 2.5);
}

}  // namespace
}  // namespace vexo::platform
