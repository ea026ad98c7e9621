// Fuzzes the UTF-8 side of document reading: the validity scan must give the
// same answer whether the bytes come whole or in two pieces, and decoding any
// bytes must give at most 255 CP437 characters, ASCII unchanged.
//
// Input layout: byte 0 picks where the rest is split for the scan.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexo::platform;
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);

  Utf8Scan whole;
  ScanUtf8(whole, bytes);
  Utf8Scan pieces;
  ScanUtf8(pieces, bytes.substr(0, split));
  ScanUtf8(pieces, bytes.substr(split));
  if (whole.valid != pieces.valid) __builtin_trap();
  if (whole.valid && (whole.multiByte != pieces.multiByte || whole.pending != pieces.pending)) {
    __builtin_trap();
  }

  static Utf8ToCp437 decoder;
  vexo::Str255 out;
  decoder.Decode(bytes, out);
  if (out.size() > vexo::Str255::kMax) __builtin_trap();
  bool ascii = true;
  for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && out.view() != bytes.substr(0, out.size())) __builtin_trap();
  return 0;
}
