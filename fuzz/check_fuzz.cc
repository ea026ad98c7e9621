// Fuzzes the author tools' parsers: the document checker over a document and
// an include file held in memory (document_input.h), on a small heap so that
// the low-memory paths are taken too, and the key names of --render. Every
// diagnostic must name a file and say how bad it is. The document's first
// line is also read as key names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document_input.h"
#include "platform/memory/heap.h"
#include "tools/check/document_check.h"
#include "tools/render/key_names.h"

namespace {

using vexo::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vexo::fuzz::DocumentInput in;
  if (!vexo::fuzz::ReadDocumentInput(data, size, in)) return 0;

  vexo::render::KeyScript keys = vexo::render::ParseKeyNames(in.rest.substr(0, in.rest.find('\n')));
  Check(keys.error.empty() || keys.events.empty());

  vexo::platform::Heap& heap = *in.heap;
  vexo::check::DocumentReport report = vexo::check::CheckDocument(
      std::string(vexo::fuzz::kDocumentName), heap, vexo::IncludePolicy::kAnywhere,
      vexo::platform::TextFileOptions{vexo::platform::EncodingChoice::kDetect, in.files});
  Check(!report.unreadable);
  for (const vexo::check::Diagnostic& d : report.diagnostics) {
    Check(!d.file.empty() && !d.message.empty() && d.line >= 0);
    Check(!vexo::check::FormatDiagnostic(d).empty());
  }
  Check(heap.TotalFree() == heap.LargestFree());  // everything given back
  return 0;
}
