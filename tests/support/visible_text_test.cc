/*
 * Feeds byte strings to VisibleText and compares the results with the exact printable text wanted,
 * from plain words to broken UTF-8.
 */
#include "support/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vexo {
namespace {

// In caret form a control byte is shown as its value XOR 0x40: 0x1B gives '[' and 0x7F gives '?'.
TEST(VisibleText, ControlBytesNeverPassRaw) {
  struct Case {
    // Strings that carry their length, since the input with a NUL must arrive as three bytes.
    std::string in, out;
  };
  // clang-format off
  const Case cases[] = {
      {"plain GUIDE.DOC", "plain GUIDE.DOC"},
      {"caf\xC3\xA9 \xE2\x95\x90", "caf\xC3\xA9 \xE2\x95\x90"},   // é and ═ stay
      {"\x1b]52;c;SGVsbG8=\x07", "^[]52;c;SGVsbG8=^G"},             // OSC 52
      {"\x1b[2J", "^[[2J"},
      {std::string("a\0b", 3), "a^@b"},
      {"tab\there", "tab^Ihere"},
      {"del\x7f", "del^?"},
      {"\xC2\x9B" "31m", "\\u009B31m"},                              // C1 CSI
      {"\xff\xfe", "\\xFF\\xFE"},                                     // not UTF-8
      {"\xC3", "\\xC3"},                                              // cut short
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},                            // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                            // surrogate
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(VisibleText(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace vexo
