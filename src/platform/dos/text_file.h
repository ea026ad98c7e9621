#pragma once
// Text files and plain files, as the DOS services offer them to the program.
//
// Line rule: a line ends at CR, at CR LF (the LF is skipped) and at a lone LF
// (documents on this platform end their lines with LF). Ctrl-Z (26) ends the
// file: nothing after it is read. A line keeps its first 255 bytes; the rest
// of a longer line is skipped. Bytes are passed through unchanged.
//
// A file is read up to the size it had when it was opened, and no further.
//
// Call order: Open, then any of ReadLine / AtEnd / Position / Seek / Rewind,
// then Close (or destroy). Reading a file that is not open yields nothing.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/text_encoding.h"
#include "support/str255.h"

namespace vexo::platform {

// DOS error numbers that the program names to the user.
enum class DosError : int {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kOther = 255,  // anything else the platform reports
};

// Maps a POSIX errno value to the DOS error number that names the same failure.
// ENOENT gives kFileNotFound; use DosErrorForName when the name is known.
DosError DosErrorFromErrno(int err);
// As DosErrorFromErrno, for a failure to open `name` (as resolved): ENOENT
// gives kPathNotFound when the directory the name lies in does not exist.
DosError DosErrorForName(std::string_view name, int err);

// Resolves a DOS-style name against this platform's case-sensitive file names:
// the name as written when it exists; otherwise each component that does not
// exist as written is looked up without regard to ASCII case in its directory.
// Where a component matches nothing, the directories before it stay resolved
// and the rest is kept as written, so that opening it reports the real error
// (a missing file, or a missing directory). This is the one place where DOS
// name rules are applied.
std::string ResolveDosName(std::string_view name);

// Size in bytes of the named file, or 0 when it cannot be opened.
std::uint32_t FileSizeOf(std::string_view name);

class TextFile {
 public:
  TextFile();
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens `name` (resolved by ResolveDosName) for reading from its start.
  DosError Open(std::string_view name);
  void Close();
  bool IsOpen() const;
  // Bytes of the open file when it was opened (0 when none is open); the
  // reads end there.
  std::int64_t Size() const;

  // True when no further line can be read (end of file or Ctrl-Z).
  bool AtEnd();
  // Reads the next line into `line`. Returns false at the end. A UTF-8 file's
  // lines come decoded to CP437 (text_encoding.h), the 255 kept characters
  // counted after decoding.
  bool ReadLine(Str255& line);
  // The encoding the open file is read in.
  TextEncoding encoding() const;
  // Skips whole lines up to the next one whose first byte is `first` (never
  // CR, LF or Ctrl-Z), which the next ReadLine then reads. False when the end
  // comes first. Much faster than reading the lines one by one.
  bool SkipToLineStartingWith(char first);
  // As SkipToLineStartingWith, for the next line that begins with `prefix`
  // when both have a to z in upper case; prefix[0] is no letter (and never CR,
  // LF or Ctrl-Z) and the prefix is shorter than 4096 bytes.
  bool SkipToLineStartingWithUpper(std::string_view prefix);
  // The first bytes of the next line, at most `n` (n < 4096), without its line
  // end and without moving on; empty at the end. Valid until the next call.
  std::string_view PeekLineStart(std::size_t n);
  // Byte offset of the next byte to be read, from the start of the file.
  std::int64_t Position() const;
  // Moves the read position to a byte offset; false when that fails.
  bool Seek(std::int64_t offset);
  bool Rewind() { return Seek(0); }

 private:
  struct Impl;
  // A UTF-8 file's line as it is stored, up to kMaxUtf8LineBytes of it.
  bool ReadUtf8Line(Str255& line);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexo::platform
