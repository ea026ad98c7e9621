#include "commands/export_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "document/document_format.h"
#include "viewer/buttons.h"

namespace vexo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kFormFeed = 12;
constexpr char kAlternateColour = 1;
constexpr char kDirective = '.';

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

bool ExportLine(std::string_view stored, Str255& out) {
  if (!stored.empty() && stored.front() == kDirective) return false;
  out = DetabLine(stored);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != kAlternateColour) out[kept++] = out[i];
  }
  out.Resize(kept);
  ReplaceButtonMarkup(out);
  return true;
}

std::string ExportText(std::string_view title, const TextLine* first, ExportTarget target) {
  std::string bytes;
  std::size_t estimate = title.size() + 2 * kLineEnd.size() + 1;
  for (const TextLine* l = first; l != nullptr; l = l->next) estimate += l->length + kLineEnd.size() + 8;
  bytes.reserve(estimate);
  bytes.append(title);
  bytes.append(kLineEnd);
  Str255 line;
  for (const TextLine* l = first; l != nullptr; l = l->next) {
    if (!ExportLine(l->text(), line)) continue;
    bytes.append(line.view());
    bytes.append(kLineEnd);
  }
  if (target == ExportTarget::kPrinter) {
    bytes += kFormFeed;
    bytes.append(kLineEnd);
  }
  return bytes;
}

std::string WriteExportFile(std::string_view name, std::string_view bytes) {
  const std::string path(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + sent, bytes.size() - sent);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      const int error = w < 0 ? errno : EIO;
      ::close(fd);
      return std::strerror(error);
    }
    sent += static_cast<std::size_t>(w);
  }
  // A full disk or a network file may only say so when the file is closed.
  if (::close(fd) != 0 && errno != EINTR) return std::strerror(errno);
  return {};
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

void ExportWindow(Boxes& boxes, platform::Printer& printer, ExportTarget target,
                  std::string_view title, const TextLine* first) {
  if (target == ExportTarget::kDiskFile) {
    Str255 name;
    if (!boxes.PromptForText(kFilePrompt, kFilePromptRow, kFileNameMax, name) || name.empty()) {
      return;
    }
    const std::string reason = WriteExportFile(name.view(), ExportText(title, first, target));
    if (!reason.empty()) boxes.ShowMessage(false, name.view(), (Str255(kExportFailed) + reason).view());
    return;
  }
  const PrinterStatus status = PrinterStatusCheck(printer);
  if (!status.message.empty()) {
    boxes.ShowMessage(false, kPrinterCondition, status.message.view());
    return;
  }
  const platform::PrintResult result = printer.Print(ExportText(title, first, target));
  if (!result.ok) boxes.ShowMessage(false, printer.Name(), result.reason);
}

}  // namespace vexo
