/*
 * Tells UTF-8 text from code page 437 text and converts lines between the two. Detection runs
 * bytes through ScanUtf8, which keeps an unfinished sequence in the Utf8Scan, so the pieces of a
 * file must be passed in order; EncodingOfScan then judges the final state. Decoding lets iconv
 * convert as far as it can, takes the one character it stopped at through DecodeOne and
 * ByOwnTable, and goes back to iconv for the rest. Both the scan and DecodeOne get sequence
 * lengths from SequenceLength and apply the same range checks.
 */
#include "platform/dos/text_encoding.h"

#include <emmintrin.h>  // SSE2, part of every x86-64 processor
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/video/cp437.h"

namespace vexo::platform {

namespace {

constexpr char kUnknown = '?';
// The value iconv_open returns on failure; a reinterpret_cast cannot be constexpr, hence const.
const auto kNoIconv = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));

// The expected length of a sequence that starts with `b`, 0 for a byte that
// cannot start one.
int SequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which must take
  // one byte.
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// One character from the start of `s`: its code point and length, or nothing
// (length 1) for a byte that starts no valid sequence.
std::optional<char32_t> DecodeOne(std::string_view s, std::size_t& length) {
  length = 1;
  // `s` must not be empty.
  const auto b0 = static_cast<unsigned char>(s[0]);
  const int n = SequenceLength(b0);
  if (n == 0 || static_cast<std::size_t>(n) > s.size()) return std::nullopt;
  if (n == 1) return b0;
  // The mask keeps the lead byte's payload bits: for E2 82 AC, n is 3, the mask 0x0F and u starts
  // as 2, then becomes 0x82 and finally 0x20AC.
  char32_t u = b0 & (0x7F >> n);
  for (int i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    u = u << 6 | (b & 0x3F);
  }
  const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms (E0 80 80 gives 0, below 0x800), values past Unicode's end and
  // surrogates. `length` is still 1 here, so the caller drops only the lead byte and tries again
  // at the next.
  if (u < least[n] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
  length = static_cast<std::size_t>(n);
  return u;
}

// The CP437 byte for a character iconv does not give: the PC's graphic
// symbols of the control codes and DEL, the glyph table, or "?".
char ByOwnTable(std::optional<char32_t> u) {
  if (!u) return kUnknown;
  for (int code = 1; code < 32; ++code) {
    if (Cp437ToUnicode(static_cast<std::uint8_t>(code)) == *u) return static_cast<char>(code);
  }
  if (Cp437ToUnicode(0x7F) == *u) return 0x7F;
  if (std::optional<std::uint8_t> b = UnicodeToCp437(*u)) return static_cast<char>(*b);
  return kUnknown;
}

}  // namespace

void ScanUtf8(Utf8Scan& scan, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n && scan.valid) {
    if (scan.pending == 0) {
      // Runs of ASCII go sixteen bytes at a time, then eight.
      while (i + 16 <= n &&
             _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) == 0) {
        i += 16;
      }
      while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        if (word & 0x8080808080808080ull) break;
        i += 8;
      }
      if (i == n) break;
      const unsigned char b = p[i++];
      if (b < 0x80) continue;
      const int length = SequenceLength(b);
      if (length == 0) {
        scan.valid = false;
        break;
      }
      scan.length = length;
      scan.pending = length - 1;
      scan.partial = b & (0x7F >> length);
      continue;
    }
    const unsigned char b = p[i++];
    if ((b & 0xC0) != 0x80) {
      scan.valid = false;
      break;
    }
    scan.partial = scan.partial << 6 | (b & 0x3F);
    if (--scan.pending == 0) {
      const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
      const char32_t u = scan.partial;
      if (u < least[scan.length] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
        scan.valid = false;
        break;
      }
      // Set only once a sequence is complete and in range; a lead byte alone does not count.
      scan.multiByte = true;
    }
  }
}

TextEncoding EncodingOfScan(const Utf8Scan& scan) {
  // A sequence still pending at the end of the file makes it CP437, and so does pure ASCII.
  return scan.valid && scan.multiByte && scan.pending == 0 ? TextEncoding::kUtf8
                                                           : TextEncoding::kCp437;
}

TextEncoding EncodingOfBytes(std::string_view bytes, EncodingChoice choice) {
  switch (choice) {
    case EncodingChoice::kCp437: return TextEncoding::kCp437;
    case EncodingChoice::kUtf8: return TextEncoding::kUtf8;
    case EncodingChoice::kDetect: break;
  }
  Utf8Scan scan;
  ScanUtf8(scan, bytes);
  return EncodingOfScan(scan);
}

Utf8ToCp437::Utf8ToCp437() : iconv_(iconv_open("IBM437", "UTF-8")) {}

Utf8ToCp437::~Utf8ToCp437() {
  if (iconv_ != kNoIconv) iconv_close(static_cast<iconv_t>(iconv_));
}

void Utf8ToCp437::Decode(std::string_view utf8, Str255& out) {
  out.Assign({});
  char converted[Str255::kMax];
  while (!utf8.empty() && out.size() < Str255::kMax) {
    const std::size_t room = Str255::kMax - out.size();
    if (iconv_ != kNoIconv) {
      char* in = const_cast<char*>(utf8.data());
      std::size_t inLeft = utf8.size();
      char* o = converted;
      std::size_t outLeft = room;
      const std::size_t r = iconv(static_cast<iconv_t>(iconv_), &in, &inLeft, &o, &outLeft);
      // iconv moves `o` and `in` past what it converted even when it then fails, so those bytes
      // are kept and their input dropped.
      out.Append(std::string_view(converted, static_cast<std::size_t>(o - converted)));
      utf8.remove_prefix(utf8.size() - inLeft);
      if (r != static_cast<std::size_t>(-1) || errno == E2BIG) return;
      // EILSEQ or EINVAL: the next character is taken by hand.
      if (utf8.empty() || out.size() == Str255::kMax) return;
    }
    std::size_t length = 1;
    std::optional<char32_t> u = DecodeOne(utf8, length);
    const char b = ByOwnTable(u);
    out.Append(std::string_view(&b, 1));
    utf8.remove_prefix(length);
  }
}

std::string Cp437LineToUtf8(std::string_view cp437) {
  std::string out;
  // A lower bound: every byte gives at least one byte of UTF-8, and glyphs beyond ASCII give more.
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == '\t') {
      out += '\t';
    } else {
      AppendUtf8(out, Cp437ToUnicode(b));
    }
  }
  return out;
}

}  // namespace vexo::platform
