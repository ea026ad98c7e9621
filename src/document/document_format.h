#pragma once
// The document file at the level of lines. A line whose first byte is "." is
// a directive; its keyword follows the full stop directly and ends with a
// colon, in any ASCII case; its argument is the rest of the line without
// leading and trailing blanks. Every other line, an empty one included, is a
// text line. Text lines are held in a stored form in which blank runs that
// end at a tab stop are tab characters; DetabLine gives the shown form back.

#include <cstdint>
#include <string_view>

#include "document/window_settings.h"
#include "support/str255.h"
#include "support/strings.h"

namespace vexo {

// The main topic's name: its section is the file's start, before any
// ".TOPIC:" line, and no index holds it.
inline constexpr std::string_view kMainTopicName = "MAIN";

// Tab stops are after every tabSize columns: at columns 5, 9, 13, ...
inline constexpr std::size_t tabSize = 4;

enum class Directive : std::uint8_t {
  kText,     // not a directive
  kTopic,    // ".TOPIC:": starts a topic's section
  kEnd,      // ".END:": ends the section whose name its argument begins with
  kWindow,   // ".WINDOW:": colours and geometry of later topic windows
  kInclude,  // ".INCLUDE:": another file's lines inserted here
  kComment,  // ".COMMENT:": ignored
  kOther,    // any other keyword, or none: ignored
};

struct DirectiveLine {
  Directive kind = Directive::kText;
  Str255 argument;  // blanks trimmed, case kept; empty for kText and kOther
};

inline bool IsDirective(std::string_view line) { return !line.empty() && line[0] == '.'; }
DirectiveLine ParseDirective(std::string_view line);
// The kind alone, from the line's first bytes: nothing is copied.
Directive DirectiveKindOf(std::string_view line);

// Text that begins with `prefix` when both are upper-cased (a to z only).
inline bool StartsWithUpper(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (UpCase(text[i]) != UpCase(prefix[i])) return false;
  }
  return true;
}
// Equal texts when both are upper-cased (a to z only).
inline bool EqualUpper(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithUpper(a, b);
}

// Applies a ".WINDOW:" argument: up to ten comma-separated numbers or colour
// names (text fg, bg, frame fg, bg, header fg, bg, left, top, width, height).
// A missing or unreadable value counts as 0; a colour pair that gives 0 stands
// for its default. An empty argument changes nothing.
void ApplyWindowLine(std::string_view argument, WindowSettings& settings);
// The ".WINDOW:" argument as ApplyWindowLine reads its values: trimmed, in
// upper case, each colour name replaced by its number wherever it stands.
Str255 WindowValueText(std::string_view argument);

// The stored form: every run of blanks outside quotes ('...' or "...", where
// \" does not close a double-quoted stretch) is cut at the tab stops it
// crosses, and each part that ends exactly at a tab stop, with more text after
// it, becomes one tab. Positions in the text count, not shown columns.
Str255 EntabLine(std::string_view text);
// EntabLine into `out`, for callers that copy the result on; gives its length.
std::size_t EntabLineInto(std::string_view text, char (&out)[Str255::kMax]);
// The length of EntabLine(text), without the stored form itself.
std::size_t EntabbedLength(std::string_view text);
// Whether `text` holds a tab character: a line without one is its own shown
// form, DetabLine(EntabLine(text)) being the text.
bool HoldsTab(std::string_view text);
// The shown form: each tab becomes 1 to 4 blanks up to the next tab stop.
// The result is cut at 255; a tab whose blanks would pass column 255 ends it.
// DetabLine(EntabLine(x)) == x for every x without tab characters.
Str255 DetabLine(std::string_view stored);
// DetabLine into `out`; gives its length.
std::size_t DetabLineInto(std::string_view stored, char (&out)[Str255::kMax]);

}  // namespace vexo
