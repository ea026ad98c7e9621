#include "commands/export_window.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "commands/box_text.h"
#include "document/document_format.h"
#include "platform/video/cp437.h"
#include "viewer/buttons.h"

namespace vexo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kFormFeed = 12;
constexpr char kAlternateColour = 1;
constexpr char kDirective = '.';
constexpr char kTab = 9;

constexpr std::string_view kFilePrompt = " Enter File Name: ";
constexpr int kFilePromptRow = 5;
constexpr int kFileNameMax = 60;
constexpr std::string_view kPrinterCondition = "Printer Error Condition:";
constexpr std::string_view kExportFailed = "Export failed: ";

namespace bit = platform::printer_status;

// The condition messages, first match wins.
struct ConditionRule {
  bool busy, ioError, selected, outOfPaper;
  std::string_view message;
};
constexpr ConditionRule kConditions[] = {
    {true, true, false, false, "Printer is NOT Selected"},
    {false, true, false, false, "Printer is NOT turned On"},
    {true, false, true, true, "Printer Cable is NOT connected"},
};

}  // namespace

// The shown form of a stored line, exactly as DetabLine gives it: the runs
// between tabs copied whole, each tab blanks up to the next stop, the result
// cut at 255 columns. The tabs are found first, all at once, so that copying
// waits only on the few tabs of a line, not on every character: this is the
// hot loop of an export. Gives the length.
constexpr std::size_t kCopyChunk = 32;
constexpr std::size_t kShownBuffer = Str255::kMax + kCopyChunk;
constexpr std::size_t kMaskWords = (Str255::kMax + 63) / 64;

// Bit i of the mask is set when stored[i] is a tab. `in` holds at least
// kMaskWords * 64 readable bytes.
void FindTabs(const char* in, std::uint64_t (&mask)[kMaskWords]) {
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi8(kTab);
  for (std::size_t b = 0; b < kMaskWords * 64; b += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + b));
    const auto bits = static_cast<std::uint64_t>(
        static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab))));
    mask[b / 64] |= bits << (b % 64);
  }
#else
  for (std::size_t b = 0; b < kMaskWords * 64; ++b) {
    mask[b / 64] |= static_cast<std::uint64_t>(in[b] == kTab) << (b % 64);
  }
#endif
}

// Copies `run` bytes; both buffers have kCopyChunk bytes to spare.
inline void CopyRun(char* to, const char* from, std::size_t run) {
  std::memcpy(to, from, kCopyChunk);
  if (run > kCopyChunk) std::memcpy(to + kCopyChunk, from + kCopyChunk, run - kCopyChunk);
}

std::size_t DetabRuns(std::string_view stored, char (&out)[kShownBuffer]) {
  char in[kMaskWords * 64 + kCopyChunk];
  const std::size_t size = std::min(stored.size(), Str255::kMax);
  std::memcpy(in, stored.data(), size);
  std::memset(in + size, 0, sizeof in - size);  // no tab in the padding
  std::uint64_t mask[kMaskWords] = {};
  FindTabs(in, mask);
  std::size_t n = 0, pos = 0;
  for (std::size_t w = 0; w < kMaskWords; ++w) {
    for (std::uint64_t bits = mask[w]; bits != 0; bits &= bits - 1) {
      const std::size_t t = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      const std::size_t run = t - pos;
      const std::size_t room = Str255::kMax - n;  // n never passes 255
      CopyRun(out + n, in + pos, std::min(run, room));
      if (run >= room) return Str255::kMax;  // cut, or no room for the tab
      n += run;
      const std::size_t stop = (n / tabSize + 1) * tabSize;
      if (stop > Str255::kMax) return n;
      std::memcpy(out + n, "    ", tabSize);
      n = stop;
      pos = t + 1;
    }
  }
  const std::size_t run = std::min(size - pos, Str255::kMax - n);
  CopyRun(out + n, in + pos, run);
  return n + run;
}

bool AppendExportLine(std::string_view stored, std::string& bytes) {
  if (!stored.empty() && stored.front() == kDirective) return false;
  char shown[kShownBuffer];
  std::size_t n = DetabRuns(stored, shown);
  if (std::memchr(shown, kAlternateColour, n) != nullptr) {
    n = static_cast<std::size_t>(std::remove(shown, shown + n, kAlternateColour) - shown);
  }
  if (std::memchr(shown, '~', n) != nullptr) {
    Str255 line(std::string_view(shown, n));
    ReplaceButtonMarkup(line);
    bytes.append(line.view());
  } else {
    bytes.append(shown, n);
  }
  return true;
}

bool ExportLine(std::string_view stored, Str255& out) {
  std::string bytes;
  if (!AppendExportLine(stored, bytes)) return false;
  out.Assign(bytes);
  return true;
}

namespace {

// Makes the export into `bytes`, handing it to `flush` whenever it holds at
// least `block` bytes and at the end; stops early when `flush` gives false.
template <typename Flush>
bool MakeExport(std::string_view title, const TextLine* first, ExportTarget target,
                platform::TextEncoding encoding, std::string& bytes, std::size_t block,
                Flush&& flush) {
  const bool utf8 = encoding == platform::TextEncoding::kUtf8;
  std::string line;  // one line in CP437, for a UTF-8 export
  bytes.append(utf8 ? platform::Cp437LineToUtf8(title) : std::string(title));
  bytes.append(kLineEnd);
  for (const TextLine* l = first; l != nullptr; l = l->next) {
    if (utf8) {
      line.clear();
      if (AppendExportLine(l->text(), line)) {
        bytes.append(platform::Cp437LineToUtf8(line));
        bytes.append(kLineEnd);
      }
    } else if (AppendExportLine(l->text(), bytes)) {
      bytes.append(kLineEnd);
    }
    if (bytes.size() >= block) {
      if (!flush(bytes)) return false;
      bytes.clear();
    }
  }
  if (target == ExportTarget::kPrinter) {
    bytes += kFormFeed;
    bytes.append(kLineEnd);
  }
  return flush(bytes);
}

// Blocks of this size stay in the cache between making and writing them.
constexpr std::size_t kWriteBlock = 256u << 10;

}  // namespace

std::string ExportText(std::string_view title, const TextLine* first, ExportTarget target,
                       platform::TextEncoding encoding) {
  std::string bytes;
  std::size_t estimate = title.size() + 2 * kLineEnd.size() + 1;
  for (const TextLine* l = first; l != nullptr; l = l->next)
    estimate += l->length + kLineEnd.size() + 8;
  bytes.reserve(estimate);
  MakeExport(title, first, target, encoding, bytes, std::string::npos,
             [](const std::string&) { return true; });
  return bytes;
}

std::string WriteExportFile(std::string_view name, std::string_view title, const TextLine* first,
                            platform::TextEncoding encoding) {
  const std::string path(name);
  // Not blocking on open: a named pipe nobody reads would hold the program
  // for ever. Writing then blocks as usual.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return std::strerror(errno);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int error = 0;
  auto write = [&](const std::string& block) {
    std::size_t sent = 0;
    while (sent < block.size()) {
      const ssize_t w = ::write(fd, block.data() + sent, block.size() - sent);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error = w < 0 ? errno : EIO;
        return false;
      }
      sent += static_cast<std::size_t>(w);
    }
    return true;
  };
  std::string bytes;
  bytes.reserve(kWriteBlock + 2 * Str255::kMax);
  MakeExport(title, first, ExportTarget::kDiskFile, encoding, bytes, kWriteBlock, write);
  // A full disk or a network file may only say so when the file is closed.
  if (::close(fd) != 0 && errno != EINTR && error == 0) error = errno;
  return error != 0 ? std::strerror(error) : std::string();
}

PrinterStatus PrinterStatusOf(std::uint8_t statusByte) {
  PrinterStatus s;
  s.timeOut = (statusByte & bit::kTimeOut) != 0;
  s.ioError = (statusByte & bit::kIoError) != 0;
  s.selected = (statusByte & bit::kSelected) != 0;
  s.outOfPaper = (statusByte & bit::kOutOfPaper) != 0;
  s.busy = (statusByte & bit::kNotBusy) == 0;
  for (const ConditionRule& r : kConditions) {
    if (r.busy == s.busy && r.ioError == s.ioError && r.selected == s.selected &&
        r.outOfPaper == s.outOfPaper) {
      s.message.Assign(r.message);
      break;
    }
  }
  return s;
}

PrinterStatus PrinterStatusCheck(platform::Printer& printer) {
  return PrinterStatusOf(printer.Status());
}

namespace {

// The file name for a name typed in the prompt: the prompt holds code page 437
// characters, the file system names files in UTF-8, so each character beyond
// ASCII becomes the UTF-8 form of the glyph the user saw and typed.
std::string FileNameOfTyped(std::string_view typed) { return platform::Cp437TextToUtf8(typed); }

}  // namespace

void ExportWindow(Boxes& boxes, platform::Printer& printer, ExportTarget target,
                  std::string_view title, const TextLine* first, platform::TextEncoding encoding,
                  platform::PrintWatch* watch) {
  if (target == ExportTarget::kDiskFile) {
    Str255 name;
    if (!boxes.PromptForText(kFilePrompt, kFilePromptRow, kFileNameMax, name) || name.empty()) {
      return;
    }
    const std::string reason =
        WriteExportFile(FileNameOfTyped(name.view()), title, first, encoding);
    if (!reason.empty())
      boxes.ShowMessage(false, name.view(), (Str255(kExportFailed) + reason).view());
    return;
  }
  const PrinterStatus status = PrinterStatusCheck(printer);
  if (!status.message.empty()) {
    boxes.ShowMessage(false, kPrinterCondition, status.message.view());
    return;
  }
  const platform::PrintResult result =
      printer.Print(ExportText(title, first, target, encoding), watch);
  if (!result.ok && !result.withdrawn) {
    boxes.ShowMessage(false, BoxText(printer.Name()).view(), BoxText(result.reason).view());
  }
}

}  // namespace vexo
