#pragma once
// A date and a time of day as the short texts of the status window. The
// values come from the caller, who reads the clock.

#include "support/str255.h"

namespace vexo {

// MM/DD/YY, exactly 8 characters; `year` is the full year (1990).
Str255 DateText(int year, int month, int day);
// hh:mm am / hh:mm pm on a 12-hour clock where midnight's hour is 00, exactly
// 8 characters; `hour` is 0 to 23.
Str255 TimeText(int hour, int minute);

}  // namespace vexo
