#include "platform/dos/text_chunks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/dos/line_scan.h"

namespace vexo::platform {

namespace {

// read() fills a page-aligned buffer faster than one inside a cache line.
constexpr std::size_t kAlignment = 4096;
// Room for the head of a long line and a read after it.
constexpr std::size_t kSmallestBuffer = 2 * kAlignment;
static_assert(kSmallestBuffer > TextChunks::kMaxLineHead);
// The read-ahead that decides the encoding goes in pieces of this size.
constexpr std::size_t kLookAhead = 64u << 10;

// The index of the last CR or LF of p[0..n), or n when there is none.
std::size_t LastLineEnd(const char* p, std::size_t n) {
  for (std::size_t i = n; i-- > 0;) {
    if (p[i] == kCarriageReturn || p[i] == kLineFeed) return i;
  }
  return n;
}

}  // namespace

void TextChunks::AlignedFree::operator()(char* p) const {
  ::operator delete[](p, std::align_val_t{kAlignment});
}

TextChunks::TextChunks(TextFileOptions options) : options_(options) {}
TextChunks::~TextChunks() = default;

DosError TextChunks::Open(std::string_view name) {
  fd_.reset();
  bytes_ = {};
  path_ = std::string(name);
  size_ = 0;
  Start();
  if (options_.memory != nullptr) {
    const std::string* bytes = options_.memory->Find(name);
    if (bytes == nullptr) return DosError::kFileNotFound;
    OpenBytes(name, *bytes, kBufferSize);
    return DosError::kNone;
  }
  OpenedDocument opened;
  if (DosError err = OpenDocument(name, opened); err != DosError::kNone) return err;
  fd_ = std::move(opened.fd);
  path_ = std::move(opened.path);
  size_ = opened.size;
  readSize_ = kBufferSize;
  Start();
  return DosError::kNone;
}

void TextChunks::OpenBytes(std::string_view path, std::string_view bytes, std::size_t readSize) {
  fd_.reset();
  bytes_ = bytes;
  path_ = std::string(path);
  size_ = static_cast<std::int64_t>(bytes.size());
  readSize_ = std::max<std::size_t>(readSize, 1);
  Start();
}

void TextChunks::Start() {
  // A small file gets a buffer of its own size, in whole pages, so that the
  // many small include files cost no large buffer each.
  const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(
      static_cast<std::int64_t>(kBufferSize), (size_ + kAlignment) / kAlignment * kAlignment));
  capacity_ = std::max(wanted, kSmallestBuffer);
  readTo_ = 0;
  length_ = given_ = 0;
  ended_ = done_ = dropTail_ = dropLineFeed_ = false;
  decided_ = options_.encoding != EncodingChoice::kDetect;
  encoding_ =
      options_.encoding == EncodingChoice::kUtf8 ? TextEncoding::kUtf8 : TextEncoding::kCp437;
}

bool TextChunks::Stopped() const { return stop_ && stop_(); }

std::size_t TextChunks::Read(char* to, std::size_t room) {
  const std::int64_t left = size_ - readTo_;
  if (left <= 0 || Stopped()) return 0;
  const std::size_t want = static_cast<std::size_t>(
      std::min<std::int64_t>(left, static_cast<std::int64_t>(std::min(room, readSize_))));
  if (!fd_) {
    std::memcpy(to, bytes_.data() + readTo_, want);
    readTo_ += static_cast<std::int64_t>(want);
    return want;
  }
  ssize_t got;
  do { got = ::read(fd_.get(), to, want); } while (got < 0 && errno == EINTR);
  // A read error ends the file: the lines before it have been given.
  if (got <= 0) return 0;
  readTo_ += got;
  return static_cast<std::size_t>(got);
}

bool TextChunks::ValidUtf8From(std::int64_t offset, Utf8Scan& scan) {
  if (!fd_) {
    if (offset < size_) ScanUtf8(scan, bytes_.substr(static_cast<std::size_t>(offset)));
    return scan.valid;
  }
  std::string piece(kLookAhead, '\0');
  while (offset < size_ && scan.valid && !Stopped()) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(size_ - offset, static_cast<std::int64_t>(piece.size())));
    const ssize_t got = ::pread(fd_.get(), piece.data(), want, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    ScanUtf8(scan, std::string_view(piece.data(), static_cast<std::size_t>(got)));
    offset += got;
  }
  return scan.valid;
}

void TextChunks::NoteEncoding(std::string_view fresh, std::int64_t offset) {
  if (decided_) return;
  // Everything before these bytes was ASCII, so the test may start at the
  // first byte that is not.
  const std::size_t high = FindByteAbove127(fresh.data(), fresh.size());
  if (high == fresh.size()) return;
  Utf8Scan scan;
  ScanUtf8(scan, fresh.substr(high));
  decided_ = true;
  if (scan.valid) ValidUtf8From(offset + static_cast<std::int64_t>(fresh.size()), scan);
  encoding_ = EncodingOfScan(scan);
}

void TextChunks::Take(std::size_t fresh) {
  char* p = buffer_.get() + length_;
  NoteEncoding(std::string_view(p, fresh), readTo_ - static_cast<std::int64_t>(fresh));
  if (dropLineFeed_) {
    dropLineFeed_ = false;
    if (p[0] == kLineFeed) std::memmove(p, p + 1, --fresh);
  }
  if (dropTail_) {
    // The rest of a line no reader keeps, up to its line end.
    const std::size_t end = FindLineEnd(p, fresh);
    if (end < fresh) {
      std::memmove(p, p + end, fresh - end);
      dropTail_ = false;
    }
    fresh -= end;
  }
  if (const void* stop = std::memchr(p, kEndOfFileMark, fresh)) {
    fresh = static_cast<std::size_t>(static_cast<const char*>(stop) - p);
    ended_ = true;
  }
  length_ += fresh;
}

bool TextChunks::Next(std::string_view& block) {
  if (allocated_ < capacity_) {
    buffer_.reset(new (std::align_val_t{kAlignment}) char[capacity_]);
    allocated_ = capacity_;
  }
  char* b = buffer_.get();
  for (;;) {
    if (done_) return false;
    if (given_ > 0) {
      std::memmove(b, b + given_, length_ - given_);
      length_ -= given_;
      given_ = 0;
    }
    // What is held now is one line's start: only fresh bytes may end it.
    const std::size_t held = length_;
    if (!ended_) {
      const std::size_t got = Read(b + length_, capacity_ - length_);
      if (got == 0) {
        ended_ = true;
      } else {
        Take(got);
      }
    }
    if (ended_) {
      done_ = true;
      if (length_ == 0) return false;
      block = std::string_view(b, length_);
      given_ = length_;
      return true;
    }
    const std::size_t last = held + LastLineEnd(b + held, length_ - held);
    if (last < length_) {
      given_ = last + 1;
      dropLineFeed_ = b[last] == kCarriageReturn && given_ == length_;
      block = std::string_view(b, given_);
      // What follows begins a line; only its head is kept.
      if (length_ - given_ > kMaxLineHead) {
        length_ = given_ + kMaxLineHead;
        dropTail_ = true;
      }
      return true;
    }
    // One line fills what is held: its head stays, and the reading goes on.
    if (length_ > kMaxLineHead) {
      length_ = kMaxLineHead;
      dropTail_ = true;
    }
  }
}

}  // namespace vexo::platform
