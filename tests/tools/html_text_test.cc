// Document text as HTML text: each byte's text, and the plain stretches that
// are copied whole, found sixteen bytes at a time, against the byte rule.

#include "tools/html/html_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vexo::test {
namespace {

TEST(HtmlText, APlainStretchIsOfBytesThatAreTheirOwnText) {
  // Every byte on its own first, then texts of every length up to 80.
  for (int code = 0; code < 256; ++code) {
    const std::string one(1, static_cast<char>(code));
    const bool own = html::TextOf(static_cast<std::uint8_t>(code)) == one;
    EXPECT_EQ(html::PlainPrefix(one), own ? 1u : 0u) << code;
    EXPECT_EQ(html::PlainPrefix(one, '~'), own && code != '~' ? 1u : 0u) << code;
  }
  std::mt19937 rng(8);
  for (int i = 0; i < 20000; ++i) {
    std::string text(rng() % 81, 'a');
    for (char& c : text) {
      if (rng() % 8 == 0) c = static_cast<char>(rng() % 256);
    }
    const char also = rng() % 2 == 0 ? '~' : 0;
    std::size_t plain = 0;
    while (plain < text.size() &&
           html::TextOf(static_cast<std::uint8_t>(text[plain])) == text.substr(plain, 1) &&
           (also == 0 || text[plain] != also)) {
      ++plain;
    }
    ASSERT_EQ(html::PlainPrefix(text, also), plain) << testing::PrintToString(text);
    // The whole text as HTML is each byte's text in turn.
    std::string each;
    for (char c : text) each += html::TextOf(static_cast<std::uint8_t>(c));
    ASSERT_EQ(html::Text(text), each) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace vexo::test
