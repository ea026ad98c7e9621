#include "platform/dos/clock.h"

#include <ctime>

namespace vexo::platform {

CalendarTime SystemCalendarClock::Now() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  CalendarTime t;
  if (localtime_r(&now, &local) == nullptr) return t;  // keeps the DOS epoch, 1 January 1980
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
  return t;
}

}  // namespace vexo::platform
