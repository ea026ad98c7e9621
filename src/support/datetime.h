#pragma once
// Today's date and the time of day as the short texts of the status window.

#include "platform/dos/clock.h"
#include "support/str255.h"

namespace vexo {

// MM/DD/YY, exactly 8 characters.
Str255 DateText(const platform::CalendarClock& clock);
// hh:mm am / hh:mm pm on a 12-hour clock where midnight's hour is 00, exactly 8 characters.
Str255 TimeText(const platform::CalendarClock& clock);

}  // namespace vexo
