#pragma once
// Str255: a text of 0 to 255 bytes held in place, the unit of every line, name,
// message and search text. Whatever would grow past 255 bytes is cut at 255.
// Bytes are code page 437 characters; no encoding is implied.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vexo {

class Str255 {
 public:
  static constexpr std::size_t kMax = 255;

  constexpr Str255() = default;
  Str255(std::string_view text) { Assign(text); }               // NOLINT: implicit by design
  Str255(const char* text) { Assign(std::string_view(text)); }  // NOLINT

  void Assign(std::string_view text) {
    len_ = static_cast<std::uint8_t>(std::min(text.size(), kMax));
    if (len_ != 0) std::memmove(data_, text.data(), len_);  // text may lie in this string
  }

  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  const char* data() const { return data_; }
  char* data() { return data_; }
  std::string_view view() const { return {data_, len_}; }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }  // NOLINT: implicit by design

  // 0-based access; the caller keeps i below size().
  char operator[](std::size_t i) const { return data_[i]; }
  char& operator[](std::size_t i) { return data_[i]; }
  std::uint8_t byte(std::size_t i) const { return static_cast<std::uint8_t>(data_[i]); }

  // Appends as much of `text` as fits.
  void Append(std::string_view text) {
    std::size_t n = std::min(text.size(), kMax - len_);
    if (n != 0) std::memmove(data_ + len_, text.data(), n);
    len_ = static_cast<std::uint8_t>(len_ + n);
  }
  void Append(char c) {
    if (len_ < kMax) data_[len_++] = c;
  }
  // Sets the length to n (at most 255); new bytes take `fill`.
  void Resize(std::size_t n, char fill = ' ') {
    n = std::min(n, kMax);
    if (n > len_) std::memset(data_ + len_, fill, n - len_);
    len_ = static_cast<std::uint8_t>(n);
  }

  friend bool operator==(const Str255& a, const Str255& b) { return a.view() == b.view(); }
  friend bool operator==(const Str255& a, std::string_view b) { return a.view() == b; }
  // Spelled out so that comparing with a literal is not ambiguous.
  friend bool operator==(const Str255& a, const char* b) { return a.view() == std::string_view(b); }

 private:
  std::uint8_t len_ = 0;
  char data_[kMax] = {};
};

inline Str255 operator+(const Str255& a, std::string_view b) {
  Str255 r = a;
  r.Append(b);
  return r;
}

}  // namespace vexo
