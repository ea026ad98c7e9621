// Fuzzes what --check writes on the terminal: no control character of a
// document, its name or its includes' names may reach the report raw. Two
// ways in, both in memory:
//   - one diagnostic made of the input's bytes (file name and message), as
//     PrintDiagnostic writes it;
//   - the whole checker over the input as a document (and as the include
//     file INC.TXT beside it) held in memory, as RunCheck reports it.
// The report must be valid UTF-8 whose only control character is the line
// end, with no C1 control and no DEL, one line per diagnostic.
//
// Input layout: byte 0 holds flags (bit 0: restricted includes; bit 1: an
// error rather than a warning), byte 1 where the rest is split into the file
// name and the message of the diagnostic. The file name also names the
// document when it is a plain one; the rest, up to kDocumentBytes, is also
// the document (a longer one reaches no other message, only slower).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dos/text_file.h"
#include "platform/memory/heap.h"
#include "tools/check/document_check.h"

namespace {

constexpr std::size_t kDocumentBytes = 1024;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// A stream that writes into memory, and what it holds once closed.
class MemoryStream {
 public:
  MemoryStream() : file_(open_memstream(&data_, &size_)) { Require(file_ != nullptr); }
  ~MemoryStream() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() const { return file_; }
  std::string_view Close() {
    std::fclose(file_);
    file_ = nullptr;
    return {data_, size_};
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// The report's rule: valid UTF-8, no control character but the line end, no
// DEL, no C1 control; gives the number of lines (each ends with "\n").
std::size_t CheckReport(std::string_view text) {
  Require(text.empty() || text.back() == '\n');
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b == '\n') {
      ++lines;
      ++i;
      continue;
    }
    Require(b >= 0x20 && b != 0x7F);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    Require(b >= 0xC2 && b <= 0xF4 && i + n <= text.size());
    char32_t u = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<std::uint8_t>(text[i + k]);
      Require((c & 0xC0) == 0x80);
      u = u << 6 | (c & 0x3F);
    }
    Require(u >= 0xA0 && u <= 0x10FFFF && !(u >= 0xD800 && u <= 0xDFFF));
    Require((n == 3 && u >= 0x800) || (n == 4 && u >= 0x10000) || n == 2);
    i += n;
  }
  return lines;
}

// The document's name: the input's file name when it names a file of its
// own (not empty, no folder, no NUL, not the include's), else "doc.txt".
std::string DocumentName(std::string_view name) {
  constexpr std::size_t kLongest = 64;
  if (name.empty() || name.size() > kLongest || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
      name == "INC.TXT") {
    return "doc.txt";
  }
  return std::string(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t split = rest.size() * data[1] / 256;

  // One diagnostic of any bytes.
  vexo::check::Diagnostic d;
  d.file.assign(rest.substr(0, split));
  d.message.assign(rest.substr(split));
  d.line = flags >> 2;
  d.severity = (flags & 2) != 0 ? vexo::check::Severity::kError : vexo::check::Severity::kWarning;
  {
    MemoryStream out;
    Require(vexo::check::PrintDiagnostic(out.file(), d));
    Require(CheckReport(out.Close()) == 1);
  }

  // The whole checker over the input as a document.
  const std::string_view document = rest.substr(0, kDocumentBytes);
  static vexo::platform::MemoryFiles files;
  static vexo::platform::Heap heap(64u << 10);
  const std::string name = DocumentName(rest.substr(0, split));
  files.Clear();
  files.Put(name, std::string(document));
  files.Put("INC.TXT", std::string(document));
  const vexo::IncludePolicy policy =
      (flags & 1) != 0 ? vexo::IncludePolicy::kInsideDocumentDir : vexo::IncludePolicy::kAnywhere;
  MemoryStream out;
  vexo::check::RunCheck(
      {name}, out.file(), heap, policy,
      vexo::platform::TextFileOptions{vexo::platform::EncodingChoice::kDetect, &files});
  const std::string_view report = out.Close();
  const std::size_t lines = CheckReport(report);
  // One line per diagnostic, as the summary counts them: a line end inside a
  // message would make one more.
  const std::size_t last = report.rfind('\n', report.size() - 2) + 1;  // npos + 1: the first
  const std::string summary(report.substr(last));
  constexpr std::string_view kLead = "1 document checked: ";
  Require(summary.starts_with(kLead));
  char* end = nullptr;
  const unsigned long errors = std::strtoul(summary.c_str() + kLead.size(), &end, 10);
  const char* comma = std::strchr(end, ',');
  Require(comma != nullptr);
  const unsigned long warnings = std::strtoul(comma + 1, nullptr, 10);
  Require(lines == errors + warnings + 1);
  return 0;
}
