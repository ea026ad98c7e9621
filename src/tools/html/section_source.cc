/*
 * Rereads a document to turn list indices and byte positions back into files and line numbers.
 * Locate takes the section's first line number from LineNumberAt, then keeps two counts side by
 * side: lines of the document, and entries of the section's list, which text lines and the lines
 * of opened includes add to. Start lines are cached by one pass that later calls share.
 */
#include "tools/html/section_source.h"

#include "document/document_format.h"
#include "platform/dos/text_file.h"
#include "support/strings.h"

namespace vexo::html {

int SectionSource::LineNumberAt(std::int64_t position) {
  if (position == 0) return 1;
  if (!numbered_) {
    // Set before the file is opened, so a failed open is not tried again; lookups past position 0
    // then give 0.
    numbered_ = true;
    std::set<std::int64_t> wanted;
    for (int i = 1; i <= index_.count(); ++i) wanted.insert(index_.Position(i));
    platform::TextFile file(files_);
    if (file.Open(document_) == platform::DosError::kNone) {
      Str255 line;
      int number = 1;
      auto next = wanted.begin();
      // The positions are where lines start: after line n comes line n + 1.
      while (next != wanted.end() && file.ReadLine(line)) {
        ++number;
        while (next != wanted.end() && *next <= file.Position()) {
          // Only an exact match is recorded; a wanted position inside a line is passed over and
          // later looks up as 0.
          if (*next == file.Position()) startLines_[*next] = number;
          ++next;
        }
      }
    }
  }
  auto it = startLines_.find(position);
  return it == startLines_.end() ? 0 : it->second;
}

SectionSource::Places SectionSource::Locate(std::int64_t start, std::string_view name,
                                            const std::set<std::size_t>& lines,
                                            const std::set<std::int64_t>& positions) {
  Places places;
  if (lines.empty() && positions.empty()) return places;
  platform::TextFile file(files_);
  if (file.Open(document_) != platform::DosError::kNone || !file.Seek(start)) return places;
  int number = LineNumberAt(start);
  const std::size_t lastLine = lines.empty() ? 0 : *lines.rbegin();
  const std::int64_t lastPosition = positions.empty() ? -1 : *positions.rbegin();
  const Str255 key = UpperCase(name);
  std::size_t node = 0;
  Str255 line;
  auto placeLine = [&](std::string_view fileName, int at) {
    if (lines.count(node) != 0) places.lines[node] = SourcePlace{std::string(fileName), at, {}};
    ++node;
  };
  bool done = false;
  // Both the last asked line and the last asked position must be behind before reading stops
  // early.
  while (!done && (node <= lastLine || file.Position() <= lastPosition) && file.ReadLine(line)) {
    // An unknown start stays 0 instead of being counted up into a wrong number.
    const int here = number == 0 ? 0 : number++;
    const std::int64_t after = file.Position();
    if (positions.count(after) != 0) places.positions[after] = SourcePlace{document_, here, {}};
    switch (DirectiveKindOf(line.view())) {
      case Directive::kText: placeLine(document_, here); break;
      case Directive::kEnd:
        done = StartsWithUpper(ParseDirective(line.view()).argument.view(), key.view());
        break;
      case Directive::kInclude: {
        const Str255 includeName = ParseDirective(line.view()).argument;
        // The loader reports an include it leaves out at the include's line.
        if (positions.count(after) != 0) {
          // The node count stays as it is, since this include added no lines to the list.
          places.positions[after].include = includeName.str();
          break;
        }
        platform::TextFile included(files_);
        if (OpenInclude(included, rules_, includeName.view()) != platform::DosError::kNone) break;
        // The name of the candidate that opened, as the checker names it.
        IncludeTarget target =
            ResolveIncludeName(rules_.documentDir, includeName.view(), rules_.policy);
        // Opened only to learn which of the two names worked.
        platform::TextFile probe(files_);
        std::string path = target.primary;
        if (probe.Open(path) != platform::DosError::kNone && !target.fallback.empty()) {
          path = target.fallback;
        }
        const std::string shownName = platform::ResolveDosName(path);
        Str255 includedLine;
        for (int at = 1; node <= lastLine && included.ReadLine(includedLine); ++at) {
          placeLine(shownName, at);
        }
        break;
      }
      case Directive::kWindow:
      case Directive::kTopic:
      case Directive::kComment:
      case Directive::kOther: break;
    }
  }
  return places;
}

}  // namespace vexo::html
