// Fuzzes the export of a line: the one-pass form must give exactly what the
// plain steps give (DetabLine, every code 1 removed, each button replaced by
// its shown text), never more than 255 characters and never a code 1.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/export_window.h"
#include "document/document_format.h"
#include "support/str255.h"
#include "support/strings.h"
#include "viewer/buttons.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexo;
  const std::string_view stored(reinterpret_cast<const char*>(data),
                                std::min<std::size_t>(size, 255));
  Str255 fast;
  const bool kept = ExportLine(stored, fast);
  if (!stored.empty() && stored.front() == '.') {
    if (kept) std::abort();
    return 0;
  }
  if (!kept) std::abort();
  Str255 plain = DetabLine(stored);
  ReplaceAll(plain, "\x01", "");
  ReplaceButtonMarkup(plain);
  if (!(plain == fast)) std::abort();
  if (fast.view().find('\x01') != std::string_view::npos) std::abort();
  return 0;
}
