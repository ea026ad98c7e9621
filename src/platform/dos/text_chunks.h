#pragma once
// TextChunks: a text file read in blocks of whole lines, for scans that look
// at many lines at once and keep none of them. The line rule is TextFile's
// (text_file.h): CR, CR LF and a lone LF end a line, Ctrl-Z ends the file, and
// no more is read than the size the file had when it was opened. Files are
// opened as TextFile opens them: by the DOS name rules, plain files only.
//
// A block holds whole lines with their line ends, never a Ctrl-Z; only the
// last block of a file may end in a line without a line end. A line longer
// than kMaxLineHead bytes may come cut to that many (enough for the 255
// characters a reader keeps, also of a UTF-8 line); the rest, which no reader
// keeps, is then left out. A CR LF is never split: a block that ends in a CR
// has had its LF taken.
//
// The encoding (text_encoding.h) holds for every block given so far: it is
// decided, as TextFile decides it for the whole file, before the first block
// that holds a byte above 127 is given; until then every block is ASCII,
// which reads the same in both.
//
// The options are TextFile's: a forced encoding, and the files in memory that
// are opened instead of the disk's.
//
// Call order: Open (or OpenBytes), then Next until it gives false; a block
// stays valid until the next call. Opening again starts afresh. Memory: one
// buffer of at most kBufferSize bytes, however large the file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/text_encoding.h"
#include "platform/dos/text_file.h"
#include "platform/unique_fd.h"

namespace vexo::platform {

class TextChunks {
 public:
  static constexpr std::size_t kBufferSize = 256u << 10;
  static constexpr std::size_t kMaxLineHead = kMaxUtf8LineBytes;

  explicit TextChunks(TextFileOptions options = {});
  ~TextChunks();
  TextChunks(const TextChunks&) = delete;
  TextChunks& operator=(const TextChunks&) = delete;

  const TextFileOptions& options() const { return options_; }

  // Opens the file `name` (resolved by ResolveDosName) for reading.
  DosError Open(std::string_view name);
  // Reads `bytes` as if they were the file `path`, `readSize` (at least 1)
  // bytes at a time: for tests and fuzzing. The bytes must outlive the reads.
  void OpenBytes(std::string_view path, std::string_view bytes, std::size_t readSize);

  // The next block; false at the end of the file (or of what could be read).
  bool Next(std::string_view& block);
  // A check asked before each read, also of the read-ahead that decides the
  // encoding: once it gives true, nothing more is read, and the file ends
  // there as at a read error. It lets the user stop a long scan, also inside
  // one endless line. Empty (the default): none. Kept across Open.
  void SetStopCheck(std::function<bool()> stop) { stop_ = std::move(stop); }
  TextEncoding encoding() const { return encoding_; }
  // The path the file was opened by.
  const std::string& path() const { return path_; }

 private:
  void Start();
  bool Stopped() const;
  // Reads at most `room` bytes to `to`; 0 at the end or on an error.
  std::size_t Read(char* to, std::size_t room);
  // Decides the encoding at the first byte above 127 of `fresh`, which begins
  // at `offset` in the file: that byte and all after it are read ahead.
  void NoteEncoding(std::string_view fresh, std::int64_t offset);
  bool ValidUtf8From(std::int64_t offset, Utf8Scan& scan);
  // Takes the fresh bytes at buffer_[length_...] into the held ones.
  void Take(std::size_t fresh);

  struct AlignedFree {
    void operator()(char* p) const;
  };
  TextFileOptions options_;
  std::function<bool()> stop_;
  std::unique_ptr<char[], AlignedFree> buffer_;
  std::size_t allocated_ = 0;  // bytes of buffer_
  std::size_t capacity_ = 0;   // of which the open file uses this many
  UniqueFd fd_;
  std::string_view bytes_;  // OpenBytes: the file's bytes
  std::size_t readSize_ = kBufferSize;
  std::string path_;
  std::int64_t size_ = 0;      // bytes that may be read
  std::int64_t readTo_ = 0;    // bytes read so far
  std::size_t length_ = 0;     // bytes held in the buffer
  std::size_t given_ = 0;      // of which the last block took this many
  bool ended_ = false;         // nothing more is read (end, error or Ctrl-Z)
  bool done_ = false;          // the last block has been given
  bool dropTail_ = false;      // the held line is too long: drop up to its end
  bool dropLineFeed_ = false;  // the last block ended in CR: an LF next is its partner
  bool decided_ = false;
  TextEncoding encoding_ = TextEncoding::kCp437;
};

}  // namespace vexo::platform
