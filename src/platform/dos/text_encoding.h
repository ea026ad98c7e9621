#pragma once
// The encoding of a document file. Documents are code page 437 files; a file
// written in a UTF-8 editor is read as CP437 all the same: when the whole file
// is valid UTF-8 and holds at least one multi-byte sequence, each of its lines
// is decoded to CP437 as it is read (characters without a CP437 form become
// "?"). A CP437 file with bytes above 127 is almost never valid UTF-8, so
// such files read as they always did.
//
// The choice can be forced for the files a reader opens (a command-line
// option): it is passed to each TextFile as an option (text_file.h), and
// otherwise the files decide.

#include <cstdint>
#include <string>
#include <string_view>

#include "support/str255.h"

namespace vexo::platform {

enum class TextEncoding : std::uint8_t { kCp437, kUtf8 };
enum class EncodingChoice : std::uint8_t { kDetect, kCp437, kUtf8 };

// Whether `bytes` are valid UTF-8 and hold a multi-byte sequence, as far as
// they go: a sequence cut off at the end counts as valid (the next piece of a
// file may complete it). `state` carries what is pending between pieces;
// start with {}.
struct Utf8Scan {
  int pending = 0;  // continuation bytes still expected
  char32_t partial = 0;
  int length = 0;  // length of the sequence in progress
  bool valid = true;
  bool multiByte = false;
};
void ScanUtf8(Utf8Scan& scan, std::string_view bytes);
// The encoding of a file whose bytes, all of them, went through `scan`.
TextEncoding EncodingOfScan(const Utf8Scan& scan);
// The encoding of a file holding `bytes` under `choice`.
TextEncoding EncodingOfBytes(std::string_view bytes, EncodingChoice choice);

// The longest UTF-8 line that gives a full Str255: no CP437 character takes
// more than 4 bytes.
inline constexpr std::size_t kMaxUtf8LineBytes = Str255::kMax * 4;

// Turns UTF-8 lines into CP437 bytes: iconv for the characters it knows, the
// PC's graphic symbols of 0x01-0x1F and 0x7F from the CP437 table, and "?"
// for everything else (also for bytes that are not UTF-8).
class Utf8ToCp437 {
 public:
  Utf8ToCp437();
  ~Utf8ToCp437();
  Utf8ToCp437(const Utf8ToCp437&) = delete;
  Utf8ToCp437& operator=(const Utf8ToCp437&) = delete;

  // Decodes `utf8` into `out`, keeping its first 255 CP437 characters.
  void Decode(std::string_view utf8, Str255& out);

 private:
  void* iconv_;  // iconv_t; (void*)-1 when iconv lacks the code page
};

// CP437 text (a document line) as UTF-8, for writing a UTF-8 document's text
// back in its own encoding: tabs stay tabs, every other byte is its glyph.
std::string Cp437LineToUtf8(std::string_view cp437);

}  // namespace vexo::platform
