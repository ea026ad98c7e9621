#pragma once
// Document text as HTML text. Each CP437 byte becomes the Unicode character
// the reader's character generator draws for it (platform/video/cp437.h), and
// the five characters that mean something to HTML (& < > " ') become
// character references. The result is the same text in element content and
// inside a quoted attribute value, so that nothing from a document can ever
// become markup, and it holds no control character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexo::html {

// The HTML text of one CP437 byte (1 to 6 bytes of UTF-8, or a reference).
std::string_view TextOf(std::uint8_t code);
// Appends the HTML text of `cp437`.
void AppendText(std::string& out, std::string_view cp437);
// The HTML text of `cp437`.
std::string Text(std::string_view cp437);

// The length of the longest start of `cp437` that is its own HTML text:
// printable ASCII but for the five characters above and those in `also`
// (each a printable ASCII character, or 0 for none).
std::size_t PlainPrefix(std::string_view cp437, char also = 0);

}  // namespace vexo::html
