#include "platform/dos/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

Buffer MakeBuffer() {
  return Buffer(new (std::align_val_t{kBufferAlignment}) char[kBufferSize]);
}

}  // namespace

// The buffer holds the file's bytes [bufferStart, bufferStart + length); the
// next byte to read is buffer[next]. The object is always at a line start
// between calls: a CR that ends a line has had its LF taken with it.
struct TextFile::Impl {
  int fd = -1;
  Buffer buffer;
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
    ssize_t got;
    do {
      got = ::read(fd, buffer.get(), readSize);
    } while (got < 0 && errno == EINTR);
    // A read error ends the file: the lines before it have been given.
    if (got <= 0) {
      endOfData = true;
      return false;
    }
    length = static_cast<std::size_t>(got);
    readSize = std::min(readSize * 2, kBufferSize);
    return true;
  }

  // Takes the line end at buffer[at] (CR or LF) and what belongs to it.
  void TakeLineEnd(std::size_t at) {
    next = at + 1;
    if (buffer[at] == kCarriageReturn && Fill() && buffer[next] == kLineFeed) ++next;
  }
};

TextFile::TextFile() : impl_(std::make_unique<Impl>()) {}

TextFile::~TextFile() { Close(); }

DosError TextFile::Open(std::string_view name) {
  Close();
  std::string path = ResolveDosName(name);
  // Non-blocking, so that opening a named pipe cannot stall the program.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return DosErrorForName(path, errno);
  // Only a plain file can be read as a document: it must end and be
  // positioned again. A directory or a device is refused as DOS refuses it.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return DosError::kAccessDenied;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (!impl_->buffer) impl_->buffer = MakeBuffer();
  impl_->fd = fd;
  impl_->Reset(0);
  impl_->encoding = EncodingOfFile(fd);
  return DosError::kNone;
}

void TextFile::Close() {
  if (impl_->fd >= 0) ::close(impl_->fd);
  impl_->fd = -1;
  impl_->Reset(0);
}

bool TextFile::IsOpen() const { return impl_->fd >= 0; }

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
  while (true) {
    const char* start = f.buffer.get() + f.next;
    std::size_t available = f.length - f.next;
    std::size_t end = FindLineEnd(start, available);
    // Append keeps the first 255 bytes and drops the rest of a long line.
    if (line.size() < Str255::kMax) line.Append(std::string_view(start, end));
    if (end < available) {
      std::size_t at = f.next + end;
      if (f.buffer[at] == kEndOfFileMark) {
        f.next = at;
        f.stopped = true;
      } else {
        f.TakeLineEnd(at);
      }
      return true;
    }
    f.next = f.length;
    if (!f.Fill()) return true;  // the last line has no line end
  }
}

bool TextFile::ReadUtf8Line(Str255& line) {
  Impl& f = *impl_;
  line.Assign({});
  f.raw.clear();
  if (AtEnd()) return false;
  if (!f.decoder) f.decoder = std::make_unique<Utf8ToCp437>();
  const bool firstLine = Position() == 0;
  while (true) {
    const char* start = f.buffer.get() + f.next;
    std::size_t available = f.length - f.next;
    std::size_t end = FindLineEnd(start, available);
    if (f.raw.size() < kMaxUtf8LineBytes) {
      f.raw.append(start, std::min(end, kMaxUtf8LineBytes - f.raw.size()));
    }
    if (end < available) {
      std::size_t at = f.next + end;
      if (f.buffer[at] == kEndOfFileMark) {
        f.next = at;
        f.stopped = true;
      } else {
        f.TakeLineEnd(at);
      }
      break;
    }
    f.next = f.length;
    if (!f.Fill()) break;  // the last line has no line end
  }
  // The byte order mark some editors put first is no character of the text.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (firstLine && f.raw.rfind(kByteOrderMark, 0) == 0) f.raw.erase(0, kByteOrderMark.size());
  f.decoder->Decode(f.raw, line);
  return true;
}

bool TextFile::SkipToLineStartingWith(char first) {
  Impl& f = *impl_;
  bool lineStart = true;  // every call begins at a line start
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
