#pragma once
// The calendar clock, as the DOS date and time services give it. Injected so
// that tests can fix the date and time.

namespace vexo::platform {

struct CalendarTime {
  int year = 1980;  // full year, e.g. 1990
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;   // 0..59
  int second = 0;   // 0..59
};

class CalendarClock {
 public:
  virtual ~CalendarClock() = default;
  virtual CalendarTime Now() const = 0;
};

// The machine's local time.
class SystemCalendarClock final : public CalendarClock {
 public:
  CalendarTime Now() const override;
};

// A clock that says what it was last told.
class FixedCalendarClock final : public CalendarClock {
 public:
  explicit FixedCalendarClock(CalendarTime t) : time_(t) {}
  void Set(CalendarTime t) { time_ = t; }
  CalendarTime Now() const override { return time_; }

 private:
  CalendarTime time_;
};

}  // namespace vexo::platform
