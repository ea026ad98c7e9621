#pragma once
// Byte scans behind TextFile's line rule, kept apart so that the vector code
// sits in one small place. CR (13) and LF (10) end a line, Ctrl-Z (26) ends
// the file. Both scans look at p[0..n) only.

#include <cstddef>

namespace vexo::platform {

inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';
inline constexpr char kEndOfFileMark = '\x1A';

// Index of the first CR, LF or Ctrl-Z, or n when there is none.
std::size_t FindLineEnd(const char* p, std::size_t n);

// Index of the first Ctrl-Z or of the first `first` that begins a line, or n.
// A byte begins a line when the byte before it is CR or LF; p[0] does when
// `lineStartsAtZero` is set. `first` is never CR, LF or Ctrl-Z.
//
// The scan also tells, in passing, whether the bytes it went over are ASCII,
// which spares the encoding check a pass of its own: when `beyondAscii` is
// given, it is set to false only if every byte of p[0..result) is below 128
// (it may be true for ASCII bytes too, from bytes looked at past the result).
std::size_t FindLineStartingWith(const char* p, std::size_t n, char first, bool lineStartsAtZero,
                                 bool* beyondAscii = nullptr);

// The forms FindLineStartingWith chooses from, once, by what the processor
// offers; named here so that each can be tested on a machine that has it.
std::size_t FindLineStartingWithSse2(const char* p, std::size_t n, char first,
                                     bool lineStartsAtZero, bool* beyondAscii = nullptr);
std::size_t FindLineStartingWithAvx2(const char* p, std::size_t n, char first,
                                     bool lineStartsAtZero, bool* beyondAscii = nullptr);
std::size_t FindLineStartingWithAvx512(const char* p, std::size_t n, char first,
                                       bool lineStartsAtZero, bool* beyondAscii = nullptr);
bool HasAvx2();
bool HasAvx512();

// The number of line ends in p[0..n): every CR and every LF, a CR LF counting
// once. A CR LF must not be split between two calls.
std::size_t CountLineEnds(const char* p, std::size_t n);
// Its two forms, chosen as FindLineStartingWith's are.
std::size_t CountLineEndsSse2(const char* p, std::size_t n);
std::size_t CountLineEndsAvx2(const char* p, std::size_t n);

// Index of the first byte above 127 (no ASCII character), or n when there is none.
std::size_t FindByteAbove127(const char* p, std::size_t n);

}  // namespace vexo::platform
