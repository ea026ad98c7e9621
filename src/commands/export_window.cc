#include "commands/export_window.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "commands/box_text.h"
#include "document/document_format.h"
#include "platform/replacement_file.h"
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

namespace {

// Sixteen bytes at a time, with the compiler's vector types: a compare gives
// 0xFF in each byte that is equal.
using Bytes16 = char __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 16;

// The lanes that are set, one bit each (bit i for lane i).
std::uint32_t LaneBits(Bytes16 v) {
#if defined(__SSE2__)
  return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(v)));
#else
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < kLanes; ++i) bits |= static_cast<std::uint32_t>(v[i] != 0) << i;
  return bits;
#endif
}

// Room a line's shown form may need: 255 columns, and the spare bytes that a
// run's copy of 32 or a tab's four blanks may write past its end.
constexpr std::size_t kShownRoom = Str255::kMax + 2 * kLanes;
constexpr std::size_t kBlocks = (Str255::kMax + kLanes - 1) / kLanes;

// The sum of the 16 lanes' counts.
std::size_t TabCount(Bytes16 counts) {
#if defined(__SSE2__)
  const __m128i sums = _mm_sad_epu8(reinterpret_cast<__m128i>(counts), _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
#else
  std::size_t sum = 0;
  for (std::size_t k = 0; k < kLanes; ++k) sum += static_cast<std::uint8_t>(counts[k]);
  return sum;
#endif
}

// A stored line copied where 16 bytes can be read from any of its places.
struct PaddedLine {
  char bytes[kBlocks * kLanes + 2 * kLanes];
};

// Copies `run` bytes from `from` (which has 32 readable bytes) to `to` (which
// has room for 32 more than `run`).
inline void CopyRun(char* to, const char* from, std::size_t run) {
  std::memcpy(to, from, 2 * kLanes);
  if (run > 2 * kLanes) std::memcpy(to + 2 * kLanes, from + 2 * kLanes, run - 2 * kLanes);
}

// The shown form when the line holds code-1 characters: each still takes its
// column (DetabLine expands the tabs before the code 1 is removed), but not
// its byte. `marks` has a bit for each tab and each code 1.
std::size_t WriteShownWithCodes(const char* in, std::size_t size, const std::uint64_t* marks,
                                char* out) {
  char* o = out;
  std::size_t pos = 0, column = 0;
  for (std::size_t w = 0; w * 64 < size; ++w) {
    for (std::uint64_t bits = marks[w]; bits != 0; bits &= bits - 1) {
      const std::size_t t = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      const std::size_t run = t - pos;
      if (column + run > Str255::kMax) {  // cut within the run
        std::memcpy(o, in + pos, Str255::kMax - column);
        return static_cast<std::size_t>(o - out) + Str255::kMax - column;
      }
      CopyRun(o, in + pos, run);
      o += run;
      column += run;
      pos = t + 1;
      if (in[t] == kTab) {
        const std::size_t stop = (column / tabSize + 1) * tabSize;
        if (stop > Str255::kMax) return static_cast<std::size_t>(o - out);  // ends the line
        std::memcpy(o, "    ", tabSize);
        o += stop - column;
        column = stop;
      } else {
        if (column == Str255::kMax) return static_cast<std::size_t>(o - out);
        ++column;
      }
    }
  }
  const std::size_t take = std::min(size - pos, Str255::kMax - column);
  CopyRun(o, in + pos, take);
  return static_cast<std::size_t>(o - out) + take;
}

// Writes the shown form of a stored line to `out` in one pass: the runs
// between tabs copied whole, each tab as blanks up to the next stop, each
// code 1 left out, and the result cut at 255 columns exactly as DetabLine
// cuts it (a tab whose stop lies past the last column ends the line). `out`
// has kShownRoom bytes. Gives the bytes written; `tilde` tells whether the
// line holds a "~", so that only such a line looks for button markup.
//
// The tabs are found first, all at once, so that the copying waits only on
// them, not on every character: this is the hot loop of an export.
std::size_t WriteShown(std::string_view stored, char* out, bool& tilde) {
  const std::size_t size = std::min(stored.size(), Str255::kMax);
  PaddedLine line;
  std::memcpy(line.bytes, stored.data(), size);
  std::memset(line.bytes + size, 0, 2 * kLanes);  // what the copies read past the end
  const char* in = line.bytes;
  // Bit i: stored[i] is a tab or a code 1. The last block's bytes past the
  // end are zeros, which match neither.
  std::uint64_t marks[kBlocks * kLanes / 64] = {};
  const Bytes16 tabs = Bytes16{} + kTab, codes = Bytes16{} + kAlternateColour;
  const Bytes16 tildes = Bytes16{} + '~';
  Bytes16 seenCode{}, seenTilde{}, tabCount{};
  for (std::size_t i = 0; i < size; i += kLanes) {
    Bytes16 v;
    std::memcpy(&v, in + i, kLanes);
    const Bytes16 tab = v == tabs, code = v == codes;
    marks[i / 64] |= static_cast<std::uint64_t>(LaneBits(tab | code)) << (i % 64);
    tabCount -= tab;  // each lane counts its tabs: at most one a block
    seenCode |= code;
    seenTilde |= v == tildes;
  }
  tilde = LaneBits(seenTilde) != 0;
  if (LaneBits(seenCode) != 0) return WriteShownWithCodes(in, size, marks, out);
  // Without code 1 the column is where the output stands. When even every
  // tab at its widest cannot take the line past the last column, the line is
  // not cut: the tabs are expanded without a look at the column.
  char* o = out;
  std::size_t pos = 0;
  if (size + TabCount(tabCount) * (tabSize - 1) <= Str255::kMax) {
    for (std::size_t w = 0; w * 64 < size; ++w) {
      for (std::uint64_t bits = marks[w]; bits != 0; bits &= bits - 1) {
        const std::size_t t = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        CopyRun(o, in + pos, t - pos);
        o += t - pos;
        pos = t + 1;
        std::memcpy(o, "    ", tabSize);
        o = out + ((static_cast<std::size_t>(o - out) | (tabSize - 1)) + 1);
      }
    }
    CopyRun(o, in + pos, size - pos);
    return static_cast<std::size_t>(o - out) + size - pos;
  }
  for (std::size_t w = 0; w * 64 < size; ++w) {
    for (std::uint64_t bits = marks[w]; bits != 0; bits &= bits - 1) {
      const std::size_t t = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      const std::size_t run = t - pos;
      const auto column = static_cast<std::size_t>(o - out);
      if (column + run > Str255::kMax) {  // cut within the run
        std::memcpy(o, in + pos, Str255::kMax - column);
        return Str255::kMax;
      }
      CopyRun(o, in + pos, run);
      o += run;
      pos = t + 1;
      const std::size_t stop = (column + run) / tabSize * tabSize + tabSize;
      if (stop > Str255::kMax) return column + run;  // a tab past the last column ends the line
      std::memcpy(o, "    ", tabSize);
      o = out + stop;
    }
  }
  const auto column = static_cast<std::size_t>(o - out);
  const std::size_t take = std::min(size - pos, Str255::kMax - column);
  CopyRun(o, in + pos, take);
  return column + take;
}

// Writes the export form of a stored line to `out` (kShownRoom bytes); nothing
// for a directive line, which is left out.
std::optional<std::size_t> WriteExportLine(std::string_view stored, char* out) {
  if (!stored.empty() && stored.front() == kDirective) return std::nullopt;
  bool tilde = false;
  const std::size_t n = WriteShown(stored, out, tilde);
  return tilde ? ReplaceButtonMarkupIn(out, n) : n;
}

}  // namespace

bool ExportLine(std::string_view stored, Str255& out) {
  char shown[kShownRoom];
  const std::optional<std::size_t> n = WriteExportLine(stored, shown);
  if (!n) return false;
  out.Assign(std::string_view(shown, *n));
  return true;
}

namespace {

// An export's bytes, made straight into the buffer that is written: each
// line goes from its stored form to the buffer's end in one pass. The buffer
// grows as needed.
class ExportBuffer {
 public:
  ExportBuffer(platform::TextEncoding encoding, std::size_t size)
      : utf8_(encoding == platform::TextEncoding::kUtf8), bytes_(size, '\0') {}

  std::string_view bytes() const { return {bytes_.data(), used_}; }
  void Clear() { used_ = 0; }
  std::string Take() {
    bytes_.resize(used_);
    used_ = 0;
    return std::move(bytes_);
  }

  // The title's line: the first of every export.
  void AppendTitle(std::string_view title) {
    Append(utf8_ ? platform::Cp437LineToUtf8(title) : std::string(title));
    Append(kLineEnd);
  }
  // The lines of up to `count` stored lines from `line` on, directive lines
  // left out; gives the line after them.
  const TextLine* AppendLines(const TextLine* line, std::size_t count) {
    // A line in UTF-8 takes up to three bytes a character.
    const std::size_t lineRoom = (utf8_ ? 3 * kShownRoom : kShownRoom) + kLineEnd.size();
    char shown[kShownRoom];
    for (; line != nullptr && count > 0; line = line->next, --count) {
      char* out = Room(lineRoom);
      if (utf8_) {
        if (const std::optional<std::size_t> n = WriteExportLine(line->text(), shown)) {
          Append(platform::Cp437LineToUtf8(std::string_view(shown, *n)));
          Append(kLineEnd);
        }
      } else if (const std::optional<std::size_t> n = WriteExportLine(line->text(), out)) {
        std::memcpy(out + *n, kLineEnd.data(), kLineEnd.size());
        used_ += *n + kLineEnd.size();
      }
    }
    return line;
  }
  // What ends a printed export: a form feed and a line end.
  void AppendPrinterEnd() {
    Append(std::string_view(&kFormFeed, 1));
    Append(kLineEnd);
  }

 private:
  char* Room(std::size_t n) {
    if (used_ + n > bytes_.size()) bytes_.resize(std::max(2 * bytes_.size(), used_ + n));
    return bytes_.data() + used_;
  }
  void Append(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    used_ += text.size();
  }

  bool utf8_;
  std::string bytes_;
  std::size_t used_ = 0;
};

// An export to a file, made in chunks of kChunkLines lines. An export of
// more than one chunk is made by two workers in turn, one on a thread of its
// own: each makes every other chunk and writes it when the chunk before it is
// written, so the file gets the chunks in order while the next ones are made.
class ChunkedExport {
 public:
  // About 256 KB of export: a chunk stays in the cache between making and
  // writing it.
  static constexpr std::size_t kChunkLines = 2048;

  ChunkedExport(platform::ReplacementFile& file, std::string_view title, const TextLine* first,
                platform::TextEncoding encoding)
      : file_(file), title_(title), first_(first), encoding_(encoding) {}

  // Makes and writes the whole export: 0, or the errno of the write that failed.
  int Run() {
    if (Skip(first_, kChunkLines) == nullptr) {
      Work(0, 1);
      return error_;
    }
    std::thread helper;
    try {
      helper = std::thread([this] { Work(1, 2); });
    } catch (const std::system_error&) {
      Work(0, 1);  // no thread to be had: one worker makes every chunk
      return error_;
    }
    Work(0, 2);
    helper.join();
    return error_;
  }

 private:
  static const TextLine* Skip(const TextLine* line, std::size_t count) {
    for (; line != nullptr && count > 0; --count) line = line->next;
    return line;
  }

  // Worker `w` of `workers` makes the chunks w, w + workers, ... and writes
  // each in its turn; it stops at the end, or once a write has failed.
  void Work(std::size_t w, std::size_t workers) {
    ExportBuffer buffer(encoding_, kChunkLines * 160);
    const TextLine* line = first_;
    for (std::size_t chunk = 0; chunk == 0 || line != nullptr; ++chunk) {
      if (chunk % workers != w) {
        line = Skip(line, kChunkLines);
        continue;
      }
      buffer.Clear();
      if (chunk == 0) buffer.AppendTitle(title_);
      line = buffer.AppendLines(line, kChunkLines);
      std::unique_lock lock(mutex_);
      turn_.wait(lock, [&] { return written_ == chunk || error_ != 0; });
      if (error_ != 0) return;
      lock.unlock();
      const int error = file_.Write(buffer.bytes());
      lock.lock();
      if (error != 0) error_ = error;
      ++written_;
      turn_.notify_all();
      if (error_ != 0) return;
    }
  }

  platform::ReplacementFile& file_;
  std::string_view title_;
  const TextLine* first_;
  platform::TextEncoding encoding_;
  std::mutex mutex_;
  std::condition_variable turn_;
  std::size_t written_ = 0;  // the chunks written so far
  int error_ = 0;
};

}  // namespace

std::string ExportText(std::string_view title, const TextLine* first, ExportTarget target,
                       platform::TextEncoding encoding) {
  std::size_t estimate = title.size() + 2 * kLineEnd.size() + 1 + kShownRoom;
  for (const TextLine* l = first; l != nullptr; l = l->next)
    estimate += 2 * l->length + kLineEnd.size();
  ExportBuffer buffer(encoding, estimate);
  buffer.AppendTitle(title);
  buffer.AppendLines(first, std::numeric_limits<std::size_t>::max());
  if (target == ExportTarget::kPrinter) buffer.AppendPrinterEnd();
  return buffer.Take();
}

std::string WriteExportFile(std::string_view name, std::string_view title, const TextLine* first,
                            platform::TextEncoding encoding) {
  // Written under a temporary name and put in place when whole: a failure or
  // a signal on the way leaves the old file as it was.
  platform::ReplacementFile file;
  int error = file.Open(std::string(name));
  if (error == 0) error = ChunkedExport(file, title, first, encoding).Run();
  if (error == 0) error = file.Commit();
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
