#include "support/datetime.h"

#include <gtest/gtest.h>

#include <string>

namespace vexo {
namespace {

TEST(DateTextTest, MonthDayAndTwoDigitYear) {
  struct Case {
    int year, month, day;
    std::string want;
  };
  const Case cases[] = {
      {1990, 7, 4, "07/04/90"},
      {2000, 1, 1, "01/01/00"},
      {2024, 12, 31, "12/31/24"},
      {1980, 10, 9, "10/09/80"},
  };
  for (const Case& c : cases) { EXPECT_EQ(DateText(c.year, c.month, c.day).str(), c.want); }
}

// Hours above 12 lose 12, so 13:05 becomes 01:05, while 0 stays 00; pm starts at hour 12.
TEST(TimeTextTest, TwelveHourClockWithMidnightAsZero) {
  struct Case {
    int hour, minute;
    std::string want;
  };
  // clang-format off
  const Case cases[] = {
      {0, 7, "00:07 am"},  {12, 30, "12:30 pm"}, {13, 5, "01:05 pm"},
      {11, 59, "11:59 am"}, {23, 59, "11:59 pm"}, {9, 0, "09:00 am"},
  };
  // clang-format on
  for (const Case& c : cases) {
    Str255 text = TimeText(c.hour, c.minute);
    EXPECT_EQ(text.str(), c.want);
    EXPECT_EQ(text.size(), 8u);
  }
}

}  // namespace
}  // namespace vexo
