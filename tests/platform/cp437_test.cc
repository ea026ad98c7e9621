/*
 * Checks the conversion between code page 437 bytes and Unicode in both directions, and the UTF-8
 * made from it. The directions are not symmetric: every tested byte has a glyph, but control codes
 * and the glyphs drawn for them are refused on the way back.
 */
#include "platform/video/cp437.h"

#include <gtest/gtest.h>

namespace vexo::platform {
namespace {

TEST(Cp437Test, GlyphsOfRepresentativeCodes) {
  struct Case {
    std::uint8_t code;
    char32_t glyph;
  };
  // clang-format off
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x04, U'\u2666'}, {0x0A, U'\u25D9'}, {0x14, U'\u00B6'},
      {0x15, U'\u00A7'}, {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x1F, U'\u25BC'}, {0x20, U' '},
      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'},
      {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xD5, U'\u2552'},
      {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(Cp437ToUnicode(c.code)),
              static_cast<std::uint32_t>(c.glyph))
        << "code " << int{c.code};
  }
}

TEST(Cp437Test, TypedTextRoundTrips) {
  for (int code = 32; code <= 254; ++code) {
    // Code 127 is left out because its glyph, U+2302, is not accepted as typed text. Code 0 also
    // shows as a space, so the way back must choose 32.
    if (code == 127) continue;
    auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << "code " << code;
    EXPECT_EQ(*back, code);
  }
}

TEST(Cp437Test, ControlsAndUnknownCharactersAreNotTyped) {
  const char32_t none[] = {U'\0',     U'\t',     U'\r',     0x1B,     0x7F,
                           U'\u263A', U'\u2302', U'\u20AC', U'\u4E2D'};
  for (char32_t u : none) {
    EXPECT_FALSE(UnicodeToCp437(u).has_value()) << std::hex << static_cast<std::uint32_t>(u);
  }
}

TEST(Cp437Test, BytesToUtf8) {
  // The literal is split because a hex escape would take the following A as another digit.
  EXPECT_EQ(Cp437ToUtf8("\x01"
                        "A\xC9\xCD\xBB\x7F"),
            "☺A╔═╗⌂");
  std::string out;
  // A character above U+FFFF needs four bytes in UTF-8.
  AppendUtf8(out, U'\U0001F600');
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace vexo::platform
