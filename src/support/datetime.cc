#include "support/datetime.h"

#include <cstdio>
#include <string>

namespace vexo {

namespace {

// `value` right-aligned in two characters, a leading blank made "0".
std::string TwoDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", value);
  std::string s(buf);
  if (s[0] == ' ') s[0] = '0';
  return s;
}

// The third and fourth characters of the year written in four.
std::string YearDigits(int year) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4d", year);
  return std::string(buf).substr(2, 2);
}

Str255 CutTo8(const std::string& s) { return Str255(std::string_view(s).substr(0, 8)); }

}  // namespace

Str255 DateText(int year, int month, int day) {
  return CutTo8(TwoDigits(month) + "/" + TwoDigits(day) + "/" + YearDigits(year));
}

Str255 TimeText(int hour, int minute) {
  const char* suffix = hour <= 11 ? " am" : " pm";
  // Midnight's hour stays 00 and noon's stays 12.
  int shown = hour > 12 ? hour - 12 : hour;
  return CutTo8(TwoDigits(shown) + ":" + TwoDigits(minute) + suffix);
}

}  // namespace vexo
