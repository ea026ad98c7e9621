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
// Encoding (text_encoding.h): unless an option forces it, a file is UTF-8 when
// all of its bytes are valid UTF-8 and hold a multi-byte sequence. That is
// decided in the pass that reads the file, not in a pass of its own: the
// bytes are checked as the reader goes over them, and the answer is settled
// once an invalid byte appears or the check reaches the end. Until then the
// lines are given as UTF-8 when a multi-byte sequence has been seen (as CP437
// otherwise, which is the same for ASCII). A file that turns out not to be
// UTF-8 after lines were given decoded from UTF-8 is CP437 after all, and
// LinesNeedRereading says so, once, so that the caller reads them again.
//
// Call order: Open, then any of ReadLine / AtEnd / Position / Seek / Rewind,
// then Close (or destroy). Reading a file that is not open yields nothing.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/text_encoding.h"
#include "platform/unique_fd.h"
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

// A document file on the disk, opened for reading.
struct OpenedDocument {
  UniqueFd fd;
  std::string path;       // the name as opened, after the DOS name rules
  std::int64_t size = 0;  // its size when it was opened
};
// Opens `name` for reading as TextFile and TextChunks open a document: the
// name as written first, then by ResolveDosName; plain files only (a
// directory, a pipe or a device is refused with kAccessDenied), never
// blocking on the open. `opened` is set only on success.
DosError OpenDocument(std::string_view name, OpenedDocument& opened);

// Size in bytes of the named file, or 0 when it cannot be opened.
std::uint32_t FileSizeOf(std::string_view name);

// Files held in memory under their names, which a TextFile given them opens
// instead of the disk's: for tests and fuzzing, where writing files for every
// case would cost more than the case. A name is found as written, or without
// a leading "./"; a name not held is a file that does not exist. The bytes
// must outlive the files opened from them.
class MemoryFiles {
 public:
  void Put(std::string name, std::string bytes) { files_[std::move(name)] = std::move(bytes); }
  void Clear() { files_.clear(); }
  const std::string* Find(std::string_view name) const;
  // Bytes the TextFiles have read from the files held, all together: a test
  // sees from it how often a document is read.
  std::int64_t bytesRead() const { return bytesRead_; }

 private:
  friend class TextFile;
  std::map<std::string, std::string, std::less<>> files_;
  mutable std::int64_t bytesRead_ = 0;
};

// How a TextFile reads, passed by whoever opens the files.
struct TextFileOptions {
  EncodingChoice encoding = EncodingChoice::kDetect;
  const MemoryFiles* memory = nullptr;  // when set, names are looked up there only
};

class TextFile {
 public:
  explicit TextFile(TextFileOptions options = {});
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // The options this file was made with, for the files read on its behalf
  // (its include files).
  const TextFileOptions& options() const { return options_; }

  // Opens `name` (resolved by ResolveDosName) for reading from its start.
  DosError Open(std::string_view name);
  void Close();
  bool IsOpen() const;
  // Bytes of the open file when it was opened (0 when none is open); the
  // reads end there.
  std::int64_t Size() const;
  // The name the file was opened by, after the DOS name rules.
  const std::string& path() const;

  // True when no further line can be read (end of file or Ctrl-Z).
  bool AtEnd();
  // Reads the next line into `line`. Returns false at the end. A UTF-8 file's
  // lines come decoded to CP437 (text_encoding.h), the 255 kept characters
  // counted after decoding.
  bool ReadLine(Str255& line);
  // The encoding the open file is read in, settled: the part of the file not
  // read yet is checked first when it has to be (see SettleEncoding).
  TextEncoding encoding() const;
  // Settles the encoding now, for a caller that wants every line in its final
  // form from the first: what has not been read is checked, in the buffer
  // when it fits (no extra read), else by reading it once more.
  void SettleEncoding();
  // True, once, when lines given earlier were decoded from UTF-8 and the file
  // has turned out not to be UTF-8: they must be read again, and now read as
  // CP437. Settles the encoding first.
  bool LinesNeedRereading();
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
  // Every byte of the file up to its size, whatever the read position (which
  // does not move); false when the file cannot be read. Settles the encoding
  // from those bytes, without reading them again.
  bool ReadWhole(std::string& bytes);

 private:
  struct Impl;
  // A UTF-8 file's line as it is stored, up to kMaxUtf8LineBytes of it.
  bool ReadUtf8Line(Str255& line);
  TextFileOptions options_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexo::platform
