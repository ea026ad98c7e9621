#pragma once
// Where the lines of a loaded section came from, for the export's reports:
// the file and line of a section's n-th line (counting every line of the
// list, hidden ones too), and the document line that a message of the loader
// was shown at. The section loader keeps no such record, so a section that
// has something to report is read once more, the way the loader read it:
// text lines one by one, the lines of each include file in its place (an
// include the loader reported at its line was not inserted), up to the
// section's ".END:" line.
//
// Call order: construct for one document, then Locate for any sections. The
// line numbers where the sections start are found by one pass over the
// document, the first time a place is asked for.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/include_names.h"
#include "document/topic_index.h"
#include "platform/dos/text_file.h"

namespace vexo::html {

struct SourcePlace {
  std::string file;     // the document as named, or the include file as opened
  int line = 0;         // from 1; 0 when the place is not known
  std::string include;  // the file an ".INCLUDE:" line at the place names, as written
};

class SectionSource {
 public:
  SectionSource(std::string document, IncludeRules rules, const TopicIndex& index,
                platform::TextFileOptions files)
      : document_(std::move(document)), rules_(std::move(rules)), index_(index), files_(files) {}

  // What one Locate finds: the places of the asked lines and positions.
  struct Places {
    std::map<std::size_t, SourcePlace> lines;       // by index in the section's list
    std::map<std::int64_t, SourcePlace> positions;  // by the document position after a line
  };

  // The places of the section `name` whose first line starts at byte `start`
  // (0 for MAIN). `lines` are indices in its list; `positions` the document
  // positions at which the loader showed messages.
  Places Locate(std::int64_t start, std::string_view name, const std::set<std::size_t>& lines,
                const std::set<std::int64_t>& positions);

 private:
  // The line number of the line that starts at `position`: MAIN's start or
  // the first line of an indexed section.
  int LineNumberAt(std::int64_t position);

  std::string document_;
  IncludeRules rules_;
  const TopicIndex& index_;
  platform::TextFileOptions files_;  // how the reader reads the document and its includes
  bool numbered_ = false;
  std::map<std::int64_t, int> startLines_;  // section start -> its line number
};

}  // namespace vexo::html
