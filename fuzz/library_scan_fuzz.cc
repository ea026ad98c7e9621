// Fuzzes the whole-document scan behind --apropos and the reader's library
// search, with the files in memory: a document and one include file (served
// for every ".INCLUDE:" name that does not begin with "X"; those are missing).
// The document is scanned twice, once read whole and once in small pieces;
// both scans must give the same hits at the same lines, each topic at most
// once, each hit's line holding the text as shown, and the blocks must hold
// the same lines however the reads fall.
//
// Input layout: byte 0 picks the size of the small reads, byte 1 the text's
// length (up to 15 bytes, taken next), byte 2 where the rest is split into
// the document and the include file.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/line_scan.h"
#include "platform/dos/text_chunks.h"
#include "document_input.h"
#include "search/library_scan.h"

namespace {

using namespace vexo;
using vexo::fuzz::Check;

struct Hit {
  std::string topic, file;
  std::int64_t line;
  std::string text;
  bool operator==(const Hit&) const = default;
};

std::vector<Hit> Scan(std::string_view document, std::string_view include, std::size_t readSize,
                      const ShownTextFinder& finder) {
  std::vector<Hit> hits;
  ScanCallbacks callbacks;
  callbacks.hit = [&](const TopicHit& h) {
    hits.push_back({std::string(h.topic), std::string(h.file), h.line, std::string(h.text)});
  };
  callbacks.includeFailed = [](const IncludeFailure& f) { Check(f.line >= 1); };
  const IncludeOpener includes = [&](std::string_view name, platform::TextChunks& file) {
    if (!name.empty() && (name[0] == 'X' || name[0] == 'x')) {
      return platform::DosError::kFileNotFound;
    }
    file.OpenBytes("INC.TXT", include, readSize);
    return platform::DosError::kNone;
  };
  platform::TextChunks chunks;
  chunks.OpenBytes("DOC.DOC", document, readSize);
  ScanDocument(chunks, includes, finder, callbacks);
  return hits;
}

// Every line of every block, as its bytes stand.
std::vector<std::string> Lines(std::string_view bytes, std::size_t readSize) {
  std::vector<std::string> lines;
  platform::TextChunks chunks;
  chunks.OpenBytes("DOC.DOC", bytes, readSize);
  std::string_view block;
  while (chunks.Next(block)) {
    Check(block.find('\x1A') == std::string_view::npos);
    std::size_t at = 0;
    while (at < block.size()) {
      const std::size_t end = at + platform::FindLineEnd(block.data() + at, block.size() - at);
      // The kept head of a long line does not depend on where reads fall.
      lines.emplace_back(block.substr(at, std::min(end - at, platform::TextChunks::kMaxLineHead)));
      at = end + (end + 1 < block.size() && block[end] == '\r' && block[end + 1] == '\n' ? 2 : 1);
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t readSize = 1 + data[0] % 64;
  const std::size_t textLength = data[1] % 16;
  std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::string_view text = rest.substr(0, std::min(textLength, rest.size()));
  rest.remove_prefix(text.size());
  const std::size_t split = rest.size() * data[2] / 256;
  const std::string_view document = rest.substr(0, split), include = rest.substr(split);

  Check(Lines(document, readSize) == Lines(document, document.size() + 1));

  const ShownTextFinder finder(text);
  const std::vector<Hit> whole = Scan(document, include, document.size() + include.size() + 1,
                                      finder);
  Check(Scan(document, include, readSize, finder) == whole);
  std::set<std::string> topics;
  for (const Hit& h : whole) {
    Check(topics.insert(h.topic).second);
    Check(h.line >= 1);
    Check(h.text.size() <= Str255::kMax);
    Check(finder.InShown(h.text));
  }
  return 0;
}
