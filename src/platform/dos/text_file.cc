#include "platform/dos/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/dos/line_scan.h"
#include "platform/unique_fd.h"

namespace vexo::platform {

namespace {

// The buffer stays within a core's second-level cache, so that the line scan
// reads what read() has just written without going to memory again.
constexpr std::size_t kBufferSize = 512u << 10;
// read() fills a page-aligned buffer several times faster than one that
// starts inside a cache line.
constexpr std::size_t kBufferAlignment = 4096;
// The first read after an open or a seek is short: a section is usually small,
// and the next reads grow back to the whole buffer.
constexpr std::size_t kFirstReadSize = 16u << 10;

struct AlignedFree {
  void operator()(char* p) const { ::operator delete[](p, std::align_val_t{kBufferAlignment}); }
};
using Buffer = std::unique_ptr<char[], AlignedFree>;

Buffer MakeBuffer(std::size_t size) {
  return Buffer(new (std::align_val_t{kBufferAlignment}) char[size]);
}

// A small file gets a buffer of its own size, in whole pages, so that opening
// one costs no large allocation; larger files share the full-size buffer.
std::size_t BufferSizeFor(std::int64_t fileSize) {
  auto wanted = static_cast<std::uint64_t>(fileSize) + 1;
  if (wanted >= kBufferSize) return kBufferSize;
  return static_cast<std::size_t>((wanted + kBufferAlignment - 1) / kBufferAlignment *
                                  kBufferAlignment);
}

// Only a to z change: the DOS rule for names and keywords.
inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The bytes at `text` begin with `prefix` when both are in upper case; a line
// end among them ends the match.
bool StartsWithUpper(const char* text, std::string_view prefix) {
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (UpperAscii(text[i]) != UpperAscii(prefix[i])) return false;
  }
  return true;
}

// Opens `path` without blocking on a pipe or device; -1 with errno on failure.
int OpenForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

}  // namespace

// The buffer holds the file's bytes [bufferStart, bufferStart + length); the
// next byte to read is buffer[next]. The object is always at a line start
// between calls: a CR that ends a line has had its LF taken with it. The
// descriptor (or the place in a file held in memory) stands at
// bufferStart + length.
//
// No more than `size` bytes (the size when the file was opened) are read: a
// file that grows meanwhile, or a kernel file that reports size 0 and would
// give bytes for ever, ends there.
//
// The encoding check: bytes [0, checkedTo) have gone through `scan`. Bytes
// are checked before the buffer lets go of them and before a line made of
// them is given, so that each byte is checked once, mostly while it is still
// in the cache; the line scan of the skipping calls reports ASCII stretches,
// which then need no check of their own.
struct TextFile::Impl {
  UniqueFd fd;
  const MemoryFiles* memoryFiles = nullptr;
  const std::string* memory = nullptr;  // the bytes of a file held in memory
  std::int64_t memoryAt = 0;            // where its next read starts
  bool open = false;
  std::string path;
  Buffer buffer;
  std::size_t capacity = 0;
  std::int64_t size = 0;
  std::int64_t bufferStart = 0;
  std::size_t length = 0;
  std::size_t next = 0;
  std::size_t readSize = kFirstReadSize;
  bool endOfData = false;  // read() gave nothing more (end of file or an error)
  bool stopped = false;    // buffer[next] is a Ctrl-Z

  bool settled = true;  // the encoding is known for good
  TextEncoding encoding = TextEncoding::kCp437;
  Utf8Scan scan;
  std::int64_t checkedTo = 0;
  bool gaveUtf8 = false;                 // a line beyond ASCII was given as UTF-8 before settling
  std::unique_ptr<Utf8ToCp437> decoder;  // made for the first UTF-8 file
  std::string raw;                       // a UTF-8 line before decoding
  std::string scratch;                   // bytes checked outside the buffer

  void Reset(std::int64_t offset) {
    bufferStart = offset;
    length = 0;
    next = 0;
    readSize = kFirstReadSize;
    endOfData = false;
    stopped = false;
  }

  std::int64_t Position() const { return bufferStart + static_cast<std::int64_t>(next); }
  std::int64_t HeldEnd() const { return bufferStart + static_cast<std::int64_t>(length); }

  // Reads on from where the file stands; -1 on an error.
  ssize_t ReadNext(char* into, std::size_t want) {
    if (memory != nullptr) {
      ssize_t got = ReadAt(into, want, memoryAt);
      memoryAt += got;
      return got;
    }
    ssize_t got;
    do { got = ::read(fd.get(), into, want); } while (got < 0 && errno == EINTR);
    return got;
  }
  // Reads at `offset` without moving the file; -1 on an error.
  ssize_t ReadAt(char* into, std::size_t want, std::int64_t offset) {
    if (memory != nullptr) {
      const auto held = static_cast<std::int64_t>(memory->size());
      const std::size_t n =
          offset >= held ? 0 : std::min(want, static_cast<std::size_t>(held - offset));
      if (n != 0) std::memcpy(into, memory->data() + offset, n);
      memoryFiles->bytesRead_ += static_cast<std::int64_t>(n);
      return static_cast<ssize_t>(n);
    }
    ssize_t got;
    do {
      got = ::pread(fd.get(), into, want, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
  }
  bool MoveTo(std::int64_t offset) {
    if (memory != nullptr) {
      memoryAt = offset;
      return true;
    }
    return ::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) >= 0;
  }

  // Begins the encoding check of a file just opened.
  void StartEncodingCheck(EncodingChoice choice) {
    scan = Utf8Scan{};
    checkedTo = 0;
    gaveUtf8 = false;
    settled = true;
    switch (choice) {
      case EncodingChoice::kCp437: encoding = TextEncoding::kCp437; return;
      case EncodingChoice::kUtf8: encoding = TextEncoding::kUtf8; return;
      case EncodingChoice::kDetect: break;
    }
    encoding = TextEncoding::kCp437;
    settled = size == 0;
  }
  void Settle(TextEncoding e) {
    settled = true;
    encoding = e;
  }
  // Lines are decoded from UTF-8: for good, or for now, since a multi-byte
  // sequence has been seen and nothing invalid yet.
  bool DecodesAsUtf8() const { return settled ? encoding == TextEncoding::kUtf8 : scan.multiByte; }

  void CheckBytes(const char* p, std::size_t n) {
    ScanUtf8(scan, std::string_view(p, n));
    checkedTo += static_cast<std::int64_t>(n);
    if (!scan.valid) {
      Settle(TextEncoding::kCp437);
    } else if (checkedTo >= size) {
      Settle(EncodingOfScan(scan));
    }
  }
  // Checks the bytes up to `end` (at most the size): from the buffer what it
  // holds, by reading again what it does not.
  void CheckTo(std::int64_t end) {
    end = std::min(end, size);
    while (!settled && checkedTo < end) {
      if (checkedTo >= bufferStart && checkedTo < HeldEnd()) {
        const std::int64_t stop = std::min(end, HeldEnd());
        CheckBytes(buffer.get() + (checkedTo - bufferStart),
                   static_cast<std::size_t>(stop - checkedTo));
        continue;
      }
      const std::int64_t stop = checkedTo < bufferStart ? std::min(end, bufferStart) : end;
      if (!CheckUnheld(stop)) return;
    }
  }
  // Checks [checkedTo, stop), which the buffer does not hold, by reading it
  // again; false (and settled on what was seen) when the reading fails.
  bool CheckUnheld(std::int64_t stop) {
    constexpr std::size_t kPiece = 64u << 10;
    if (scratch.size() < kPiece) scratch.resize(kPiece);
    while (!settled && checkedTo < stop) {
      const auto want = static_cast<std::size_t>(
          std::min<std::int64_t>(stop - checkedTo, static_cast<std::int64_t>(kPiece)));
      const ssize_t got = ReadAt(scratch.data(), want, checkedTo);
      if (got <= 0) {
        Settle(EncodingOfScan(scan));
        return false;
      }
      CheckBytes(scratch.data(), static_cast<std::size_t>(got));
    }
    return true;
  }
  // The line scan found only ASCII in [from, to): checked, when that joins on
  // to what was checked (a sequence in progress would make ASCII invalid).
  void MarkAscii(std::int64_t from, std::int64_t to) {
    if (settled || scan.pending != 0 || checkedTo < from || to <= checkedTo) return;
    checkedTo = std::min(to, size);
    if (checkedTo >= size) Settle(EncodingOfScan(scan));
  }
  // Settles the encoding: the rest of the file is read into the buffer when it
  // fits there, where the next lines are taken from; else it is read apart.
  void SettleAll() {
    if (settled) return;
    if (size - Position() <= static_cast<std::int64_t>(capacity)) {
      while (HeldEnd() < size && Extend()) {}
    }
    CheckTo(size);
  }

  // Makes buffer[next] available; false at the end of the data or at Ctrl-Z.
  bool Fill() {
    if (stopped) return false;
    if (next < length) return true;
    if (endOfData || !open) return false;
    CheckTo(HeldEnd());  // before the buffer lets go of the bytes
    // At the end the buffer keeps what it holds, for a Seek back into it.
    const std::int64_t left = size - HeldEnd();
    if (left <= 0) {
      endOfData = true;
      return false;
    }
    bufferStart += static_cast<std::int64_t>(length);
    length = 0;
    next = 0;
    std::size_t want = std::min(readSize, capacity);
    if (left < static_cast<std::int64_t>(want)) want = static_cast<std::size_t>(left);
    ssize_t got = ReadNext(buffer.get(), want);
    // A read error ends the file: the lines before it have been given.
    if (got <= 0) {
      endOfData = true;
      return false;
    }
    length = static_cast<std::size_t>(got);
    readSize = std::min(readSize * 2, kBufferSize);
    return true;
  }

  // Reads more bytes after those held, moving the unread ones to the front of
  // the buffer first; false when the file has no more.
  bool Extend() {
    if (endOfData || !open) return false;
    if (next > 0) {
      CheckTo(Position());  // before those bytes go
      std::memmove(buffer.get(), buffer.get() + next, length - next);
      bufferStart += static_cast<std::int64_t>(next);
      length -= next;
      next = 0;
    }
    std::int64_t left = size - HeldEnd();
    std::size_t want = capacity - length;
    if (left < static_cast<std::int64_t>(want))
      want = static_cast<std::size_t>(std::max<std::int64_t>(left, 0));
    if (want == 0) {
      endOfData = left <= 0;
      return false;
    }
    ssize_t got = ReadNext(buffer.get() + length, want);
    if (got <= 0) {
      endOfData = true;
      return false;
    }
    length += static_cast<std::size_t>(got);
    return true;
  }

  // SkipToLineStartingWith, from a line start or from inside a line.
  bool ScanToLineStartingWith(char first, bool lineStart);

  // Takes the line end at buffer[at] (CR or LF) and what belongs to it.
  void TakeLineEnd(std::size_t at) {
    next = at + 1;
    if (buffer[at] == kCarriageReturn && Fill() && buffer[next] == kLineFeed) ++next;
  }

  // Hands the bytes of the line that starts at `next` to `take`, one run per
  // buffer fill, and moves past its line end. A Ctrl-Z ends the line and the
  // file; the last line of a file needs no line end.
  template <typename Take>
  void GatherLine(Take&& take) {
    while (true) {
      const char* start = buffer.get() + next;
      std::size_t available = length - next;
      std::size_t end = FindLineEnd(start, available);
      take(std::string_view(start, end));
      if (end < available) {
        std::size_t at = next + end;
        if (buffer[at] == kEndOfFileMark) {
          next = at;
          stopped = true;
        } else {
          TakeLineEnd(at);
        }
        return;
      }
      next = length;
      if (!Fill()) return;
    }
  }
};

const std::string* MemoryFiles::Find(std::string_view name) const {
  auto it = files_.find(name);
  if (it == files_.end() && name.substr(0, 2) == "./") it = files_.find(name.substr(2));
  return it == files_.end() ? nullptr : &it->second;
}

DosError OpenDocument(std::string_view name, OpenedDocument& opened) {
  // The name as written is tried first; only a name that does not exist so
  // is looked up by the DOS name rules, which costs a directory scan.
  std::string path(name);
  UniqueFd fd(OpenForReading(path));
  if (!fd && (errno == ENOENT || errno == ENOTDIR)) {
    std::string resolved = ResolveDosName(name);
    if (resolved != path) {
      path = std::move(resolved);
      fd.reset(OpenForReading(path));
    }
  }
  if (!fd) return DosErrorForName(path, errno);
  // Only a plain file can be read as a document: it must end and be
  // positioned again. A directory or a device is refused as DOS refuses it.
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return DosError::kAccessDenied;
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  opened.fd = std::move(fd);
  opened.path = std::move(path);
  opened.size = st.st_size;
  return DosError::kNone;
}

TextFile::TextFile(TextFileOptions options) : options_(options), impl_(std::make_unique<Impl>()) {}

TextFile::~TextFile() { Close(); }

DosError TextFile::Open(std::string_view name) {
  Close();
  Impl& f = *impl_;
  if (options_.memory != nullptr) {
    f.memory = options_.memory->Find(name);
    if (f.memory == nullptr) return DosError::kFileNotFound;
    f.memoryFiles = options_.memory;
    f.memoryAt = 0;
    f.path = name;
    f.size = static_cast<std::int64_t>(f.memory->size());
  } else {
    OpenedDocument opened;
    if (DosError err = OpenDocument(name, opened); err != DosError::kNone) return err;
    f.fd = std::move(opened.fd);
    f.path = std::move(opened.path);
    f.size = opened.size;
  }
  std::size_t wanted = BufferSizeFor(f.size);
  if (f.capacity < wanted) {
    f.buffer = MakeBuffer(wanted);
    f.capacity = wanted;
  }
  f.open = true;
  f.Reset(0);
  f.StartEncodingCheck(options_.encoding);
  return DosError::kNone;
}

void TextFile::Close() {
  Impl& f = *impl_;
  f.fd.reset();
  f.memory = nullptr;
  f.open = false;
  f.path.clear();
  f.size = 0;
  f.Reset(0);
  f.StartEncodingCheck(options_.encoding);
}

bool TextFile::IsOpen() const { return impl_->open; }

std::int64_t TextFile::Size() const { return impl_->open ? impl_->size : 0; }

const std::string& TextFile::path() const { return impl_->path; }

bool TextFile::AtEnd() {
  Impl& f = *impl_;
  if (!f.Fill()) return true;
  if (f.buffer[f.next] == kEndOfFileMark) {
    f.stopped = true;
    return true;
  }
  return false;
}

TextEncoding TextFile::encoding() const {
  impl_->SettleAll();
  return impl_->encoding;
}

void TextFile::SettleEncoding() { impl_->SettleAll(); }

bool TextFile::LinesNeedRereading() {
  Impl& f = *impl_;
  f.SettleAll();
  const bool again = f.gaveUtf8 && f.encoding == TextEncoding::kCp437;
  f.gaveUtf8 = false;
  return again;
}

bool TextFile::ReadLine(Str255& line) {
  Impl& f = *impl_;
  if (f.DecodesAsUtf8()) return ReadUtf8Line(line);
  line.Assign({});
  if (AtEnd()) return false;
  const std::int64_t start = Position();
  // The encoding may be settled while the line is gathered (the check runs
  // before the buffer is refilled): what counts is how it stood before.
  const bool settledBefore = f.settled;
  // Append keeps the first 255 bytes and drops the rest of a long line.
  f.GatherLine([&](std::string_view run) {
    if (line.size() < Str255::kMax) line.Append(run);
  });
  if (settledBefore) return true;
  f.CheckTo(Position());
  if (!f.DecodesAsUtf8()) return true;
  // The first multi-byte sequence came with this line: it is read again, as
  // UTF-8. That happens once in a file at most.
  Seek(start);
  return ReadUtf8Line(line);
}

bool TextFile::ReadUtf8Line(Str255& line) {
  Impl& f = *impl_;
  line.Assign({});
  f.raw.clear();
  if (AtEnd()) return false;
  if (!f.decoder) f.decoder = std::make_unique<Utf8ToCp437>();
  const bool firstLine = Position() == 0;
  const bool settledBefore = f.settled;  // as in ReadLine
  f.GatherLine([&](std::string_view run) {
    if (f.raw.size() < kMaxUtf8LineBytes) {
      f.raw.append(run.data(), std::min(run.size(), kMaxUtf8LineBytes - f.raw.size()));
    }
  });
  if (!settledBefore) {
    f.CheckTo(Position());
    // Not UTF-8 after all, as this very line shows: it is given as it is.
    if (!f.DecodesAsUtf8()) {
      line.Assign(std::string_view(f.raw).substr(0, std::min(f.raw.size(), Str255::kMax)));
      return true;
    }
    f.gaveUtf8 = f.gaveUtf8 || std::any_of(f.raw.begin(), f.raw.end(), [](char c) {
                   return static_cast<unsigned char>(c) >= 0x80;
                 });
  }
  // The byte order mark some editors put first is no character of the text.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (firstLine && f.raw.rfind(kByteOrderMark, 0) == 0) f.raw.erase(0, kByteOrderMark.size());
  f.decoder->Decode(f.raw, line);
  return true;
}

bool TextFile::SkipToLineStartingWith(char first) {
  return impl_->ScanToLineStartingWith(first, true);
}

bool TextFile::SkipToLineStartingWithUpper(std::string_view prefix) {
  Impl& f = *impl_;
  bool lineStart = true;  // every call begins at a line start
  while (f.ScanToLineStartingWith(prefix[0], lineStart)) {
    // Mostly the prefix's bytes are in the buffer already; only at its end
    // does the line's start have to be fetched.
    const char* head = f.buffer.get() + f.next;
    if (f.length - f.next < prefix.size()) {
      std::string_view start = PeekLineStart(prefix.size());
      head = start.size() == prefix.size() ? start.data() : nullptr;
    }
    if (head != nullptr && StartsWithUpper(head, prefix)) return true;
    // Not this line: the scan goes on from inside it.
    f.CheckTo(f.Position() + 1);
    ++f.next;
    lineStart = false;
  }
  return false;
}

bool TextFile::Impl::ScanToLineStartingWith(char first, bool lineStart) {
  Impl& f = *this;
  while (f.Fill()) {
    const char* start = f.buffer.get() + f.next;
    std::size_t available = f.length - f.next;
    bool beyondAscii = true;
    std::size_t at = FindLineStartingWith(start, available, first, lineStart,
                                          f.settled ? nullptr : &beyondAscii);
    if (!beyondAscii) { f.MarkAscii(f.Position(), f.Position() + static_cast<std::int64_t>(at)); }
    if (at < available) {
      f.next += at;
      if (start[at] != kEndOfFileMark) return true;
      f.stopped = true;
      return false;
    }
    lineStart = start[available - 1] == kCarriageReturn || start[available - 1] == kLineFeed;
    f.next = f.length;
  }
  return false;
}

std::string_view TextFile::PeekLineStart(std::size_t n) {
  Impl& f = *impl_;
  if (!f.Fill()) return {};
  while (true) {
    std::size_t available = f.length - f.next;
    std::size_t end = FindLineEnd(f.buffer.get() + f.next, std::min(available, n));
    if (end < std::min(available, n) || available >= n || !f.Extend()) {
      return {f.buffer.get() + f.next, end};
    }
  }
}

std::int64_t TextFile::Position() const { return impl_->Position(); }

bool TextFile::Seek(std::int64_t offset) {
  Impl& f = *impl_;
  if (!f.open || offset < 0) return false;
  // Within the buffer: no system call, and the bytes already read are reused.
  if (offset >= f.bufferStart && offset <= f.HeldEnd()) {
    f.next = static_cast<std::size_t>(offset - f.bufferStart);
    f.stopped = false;
    return true;
  }
  // What the buffer held is checked before it goes, where that needs no
  // reading of its own.
  if (f.checkedTo >= f.bufferStart) f.CheckTo(f.HeldEnd());
  if (!f.MoveTo(offset)) return false;
  f.Reset(offset);
  return true;
}

bool TextFile::ReadWhole(std::string& bytes) {
  Impl& f = *impl_;
  bytes.clear();
  if (!f.open) return false;
  bytes.resize(static_cast<std::size_t>(f.size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got =
        f.ReadAt(bytes.data() + done, bytes.size() - done, static_cast<std::int64_t>(done));
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  if (!f.settled) {
    if (f.checkedTo < static_cast<std::int64_t>(done)) {
      f.CheckBytes(bytes.data() + f.checkedTo, done - static_cast<std::size_t>(f.checkedTo));
    }
    if (!f.settled) f.Settle(EncodingOfScan(f.scan));  // the rest could not be read
  }
  return true;
}

}  // namespace vexo::platform
