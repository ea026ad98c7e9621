// The 8x8 font read from PSF files: glyphs found through the Unicode table
// and placed at their code page 437 bytes; files of another kind refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/font8x8.h"

namespace vexo::platform {
namespace {

// Three glyphs, each row the glyph's number plus its row.
std::string Glyphs(int count) {
  std::string g;
  for (int i = 0; i < count; ++i) {
    for (int row = 0; row < 8; ++row) g.push_back(static_cast<char>(0x10 * (i + 1) + row));
  }
  return g;
}
void Le16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Le32(std::string& s, unsigned v) {
  Le16(s, v & 0xFFFF);
  Le16(s, v >> 16);
}

// PSF1 with 256 glyphs and a table: glyph 0 is 'A' and 'a', glyph 1 the
// smiling face (byte 1), glyph 2 C cedilla (byte 128), then as a sequence.
std::string Psf1() {
  std::string s = {0x36, 0x04, 0x02, 0x08};
  s += Glyphs(3) + std::string(253 * 8, '\0');
  const std::vector<std::vector<unsigned>> table = {
      {'A', 'a'}, {0x263A}, {0x00C7, 0xFFFE, 'C', 0x0327}};
  for (int g = 0; g < 256; ++g) {
    if (g < 3) {
      for (unsigned u : table[static_cast<std::size_t>(g)]) Le16(s, u);
    }
    Le16(s, 0xFFFF);
  }
  return s;
}

std::string Psf2() {
  std::string s;
  Le32(s, 0x864AB572);
  for (unsigned v : {0u, 32u, 1u, 3u, 8u, 8u, 8u}) Le32(s, v);
  s += Glyphs(3);
  s += "A\xFF";
  s += "\xE2\x98\xBA\xFF";  // U+263A
  s += "\xFE"
       "C\xCC\xA7\xFF";  // a sequence only: no byte
  return s;
}

TEST(FontTest, GlyphsGoToTheirCodePageBytes) {
  for (const std::string& file : {Psf1(), Psf2()}) {
    auto font = ParsePsfFont(file);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->glyphs['A'][0], 0x10);
    EXPECT_EQ(font->glyphs['A'][7], 0x17);
    EXPECT_EQ(font->glyphs[1][3], 0x23) << "the smiling face is byte 1";
    EXPECT_EQ(font->glyphs['B'][0], 0) << "a character the font lacks stays blank";
  }
  auto one = ParsePsfFont(Psf1());
  EXPECT_EQ(one->glyphs['a'][0], 0x10);
  EXPECT_EQ(one->glyphs[128][0], 0x30) << "C cedilla";
  EXPECT_EQ(one->glyphs['C'][0], 0) << "C in a sequence is not C alone";
  EXPECT_EQ(ParsePsfFont(Psf2())->glyphs[128][0], 0) << "a sequence alone names no byte";
}

TEST(FontTest, RefusesOtherFiles) {
  std::string tall = Psf1();
  tall[3] = 16;
  std::string cut = Psf1().substr(0, 100);
  std::string noTable = Psf1().substr(0, 4 + 256 * 8 + 10);
  for (const std::string& file :
       {std::string("not a font"), tall, cut, noTable, Psf2().substr(0, 40)}) {
    EXPECT_FALSE(ParsePsfFont(file).has_value());
  }
  std::string why;
  EXPECT_FALSE(LoadFont8x8("/nonexistent/font.psf.gz", &why).has_value());
  EXPECT_NE(why.find("/nonexistent/font.psf.gz"), std::string::npos);
}

}  // namespace
}  // namespace vexo::platform
