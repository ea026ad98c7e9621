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

namespace vexo::platform {

namespace {

// The buffer stays within a core's second-level cache, so that the line scan
// reads what read() has just written without going to memory again.
constexpr std::size_t kBufferSize = 256u << 10;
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
// between calls: a CR that ends a line has had its LF taken with it.
//
// No more than `size` bytes (the size when the file was opened) are read: a
// file that grows meanwhile, or a kernel file that reports size 0 and would
// give bytes for ever, ends there.
struct TextFile::Impl {
  int fd = -1;
  Buffer buffer;
  std::size_t capacity = 0;
  std::int64_t size = 0;
  std::int64_t bufferStart = 0;
  std::size_t length = 0;
  std::size_t next = 0;
  std::size_t readSize = kFirstReadSize;
  bool endOfData = false;  // read() gave nothing more (end of file or an error)
  bool stopped = false;    // buffer[next] is a Ctrl-Z
  TextEncoding encoding = TextEncoding::kCp437;
  std::unique_ptr<Utf8ToCp437> decoder;  // made for the first UTF-8 file
  std::string raw;                       // a UTF-8 line before decoding

  void Reset(std::int64_t offset) {
    bufferStart = offset;
    length = 0;
    next = 0;
    readSize = kFirstReadSize;
    endOfData = false;
    stopped = false;
  }

  // Makes buffer[next] available; false at the end of the data or at Ctrl-Z.
  bool Fill() {
    if (stopped) return false;
    if (next < length) return true;
    if (endOfData || fd < 0) return false;
    bufferStart += static_cast<std::int64_t>(length);
    length = 0;
    next = 0;
    std::int64_t left = size - bufferStart;
    if (left <= 0) {
      endOfData = true;
      return false;
    }
    std::size_t want = std::min(readSize, capacity);
    if (left < static_cast<std::int64_t>(want)) want = static_cast<std::size_t>(left);
    ssize_t got;
    do { got = ::read(fd, buffer.get(), want); } while (got < 0 && errno == EINTR);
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
    if (endOfData || fd < 0) return false;
    if (next > 0) {
      std::memmove(buffer.get(), buffer.get() + next, length - next);
      bufferStart += static_cast<std::int64_t>(next);
      length -= next;
      next = 0;
    }
    std::int64_t left = size - (bufferStart + static_cast<std::int64_t>(length));
    std::size_t want = capacity - length;
    if (left < static_cast<std::int64_t>(want))
      want = static_cast<std::size_t>(std::max<std::int64_t>(left, 0));
    if (want == 0) {
      endOfData = left <= 0;
      return false;
    }
    ssize_t got;
    do { got = ::read(fd, buffer.get() + length, want); } while (got < 0 && errno == EINTR);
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

TextFile::TextFile() : impl_(std::make_unique<Impl>()) {}

TextFile::~TextFile() { Close(); }

DosError TextFile::Open(std::string_view name) {
  Close();
  // The name as written is tried first; only a name that does not exist so is
  // looked up by the DOS name rules, which costs a directory scan.
  std::string path(name);
  int fd = OpenForReading(path);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    std::string resolved = ResolveDosName(name);
    if (resolved != path) {
      path = std::move(resolved);
      fd = OpenForReading(path);
    }
  }
  if (fd < 0) return DosErrorForName(path, errno);
  // Only a plain file can be read as a document: it must end and be
  // positioned again. A directory or a device is refused as DOS refuses it.
  // O_NONBLOCK stays set: it changes nothing for a plain file.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return DosError::kAccessDenied;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  Impl& f = *impl_;
  std::size_t wanted = BufferSizeFor(st.st_size);
  if (f.capacity < wanted) {
    f.buffer = MakeBuffer(wanted);
    f.capacity = wanted;
  }
  f.fd = fd;
  f.size = st.st_size;
  f.Reset(0);
  f.encoding = EncodingOfFile(fd, f.size);
  return DosError::kNone;
}

void TextFile::Close() {
  if (impl_->fd >= 0) ::close(impl_->fd);
  impl_->fd = -1;
  impl_->size = 0;
  impl_->Reset(0);
}

bool TextFile::IsOpen() const { return impl_->fd >= 0; }

std::int64_t TextFile::Size() const { return impl_->fd >= 0 ? impl_->size : 0; }

bool TextFile::AtEnd() {
  Impl& f = *impl_;
  if (!f.Fill()) return true;
  if (f.buffer[f.next] == kEndOfFileMark) {
    f.stopped = true;
    return true;
  }
  return false;
}

TextEncoding TextFile::encoding() const { return impl_->encoding; }

bool TextFile::ReadLine(Str255& line) {
  Impl& f = *impl_;
  if (f.encoding == TextEncoding::kUtf8) return ReadUtf8Line(line);
  line.Assign({});
  if (AtEnd()) return false;
  // Append keeps the first 255 bytes and drops the rest of a long line.
  f.GatherLine([&](std::string_view run) {
    if (line.size() < Str255::kMax) line.Append(run);
  });
  return true;
}

bool TextFile::ReadUtf8Line(Str255& line) {
  Impl& f = *impl_;
  line.Assign({});
  f.raw.clear();
  if (AtEnd()) return false;
  if (!f.decoder) f.decoder = std::make_unique<Utf8ToCp437>();
  const bool firstLine = Position() == 0;
  f.GatherLine([&](std::string_view run) {
    if (f.raw.size() < kMaxUtf8LineBytes) {
      f.raw.append(run.data(), std::min(run.size(), kMaxUtf8LineBytes - f.raw.size()));
    }
  });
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
    std::size_t at = FindLineStartingWith(start, available, first, lineStart);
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

std::int64_t TextFile::Position() const {
  return impl_->bufferStart + static_cast<std::int64_t>(impl_->next);
}

bool TextFile::Seek(std::int64_t offset) {
  Impl& f = *impl_;
  if (f.fd < 0 || offset < 0) return false;
  // Within the buffer: no system call, and the bytes already read are reused.
  if (offset >= f.bufferStart && offset <= f.bufferStart + static_cast<std::int64_t>(f.length)) {
    f.next = static_cast<std::size_t>(offset - f.bufferStart);
    f.stopped = false;
    return true;
  }
  if (::lseek(f.fd, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
  f.Reset(offset);
  return true;
}

}  // namespace vexo::platform
