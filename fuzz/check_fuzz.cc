// Fuzzes the author tools' parsers: the document checker over a document and
// an include file written to a scratch directory (on a small heap, so that
// the low-memory paths are taken too), and the key names of --render. Every
// diagnostic must name a file and say how bad it is.
//
// Input layout: byte 0 picks the heap size, byte 1 where the rest is split;
// the document comes first, the include file (INC.TXT, in the current
// directory) after it. The document's first line is also read as key names.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/memory/heap.h"
#include "scratch_dir.h"
#include "tools/check/document_check.h"
#include "tools/render/key_names.h"

namespace {

using vexo::fuzz::Check;
using vexo::fuzz::WriteFile;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::filesystem::path& dir = vexo::fuzz::ScratchDirectory("vexo-check-fuzz");
  std::size_t heapSize = (16u << 10) + (data[0] % 8u) * (8u << 10);
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  std::size_t split = rest.size() * data[1] / 256;
  WriteFile(dir / "doc.txt", rest.substr(0, split));
  WriteFile(dir / "INC.TXT", rest.substr(split));

  vexo::render::KeyScript keys = vexo::render::ParseKeyNames(rest.substr(0, rest.find('\n')));
  Check(keys.error.empty() || keys.events.empty());

  vexo::platform::Heap heap(heapSize);
  vexo::check::DocumentReport report = vexo::check::CheckDocument("doc.txt", heap);
  for (const vexo::check::Diagnostic& d : report.diagnostics) {
    Check(!d.file.empty() && !d.message.empty() && d.line >= 0);
    Check(!vexo::check::FormatDiagnostic(d).empty());
  }
  Check(heap.TotalFree() == heap.LargestFree());  // everything given back
  return 0;
}
