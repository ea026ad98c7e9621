#pragma once
// Code page 437 as the PC's character generator draws it: 256 glyphs, with the
// graphic symbols for the control codes 1..31 and 127 (not iconv's controls).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexo::platform {

// The Unicode character that looks like CP437 glyph `code`. Code 0 is a blank.
char32_t Cp437ToUnicode(std::uint8_t code);
// The CP437 byte whose glyph is `u`, when there is one. Control characters
// (below 32) and DEL are not glyphs of typed text and give nothing.
std::optional<std::uint8_t> UnicodeToCp437(char32_t u);
// Appends the UTF-8 form of `u`.
void AppendUtf8(std::string& out, char32_t u);
// CP437 bytes as UTF-8 text.
std::string Cp437ToUtf8(std::string_view bytes);
// CP437 text as UTF-8 for use outside the screen (a file name, a report): each
// byte beyond ASCII as its glyph, the ASCII bytes (control characters
// included) as they are.
std::string Cp437TextToUtf8(std::string_view text);

}  // namespace vexo::platform
