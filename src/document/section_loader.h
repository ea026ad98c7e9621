#pragma once
// The section loader: reads one topic's section from the document file, from
// the file's current position, into a list of TextLine nodes, and obeys the
// directives it meets. ".END:" whose argument begins with the section's name
// (upper case) ends it; ".WINDOW:" changes `settings`; ".INCLUDE:" inserts
// another file's lines, whatever they are, found by `includes`
// (document/include_names.h); every other directive is skipped.
//
// Call order: position the file first (rewound for MAIN, FindTopic for the
// others). Afterwards the file stands after the section's ".END:" line, or at
// its end. The caller owns the list and frees it with FreeLineList.

#include <string_view>

#include "boxes/boxes.h"
#include "document/include_names.h"
#include "document/text_line.h"
#include "document/window_settings.h"
#include "platform/dos/text_file.h"
#include "platform/memory/heap.h"

namespace vexo {

// A loaded section's lines, and whether the last include file that was tried
// failed to open (its reason box has been shown then). Each include that is
// tried sets or clears the flag; one skipped as too large for the heap is not
// a try and leaves it as it was.
struct LoadedSection : SectionList {
  bool includeFailed = false;
};

// When the heap runs out, what was loaded so far is kept and shown after one
// message; the rest of the section is not read.
LoadedSection LoadSection(platform::TextFile& file, std::string_view name, WindowSettings& settings,
                          Boxes& boxes, platform::Heap& heap,
                          const IncludeRules& includes = IncludeRules{});

}  // namespace vexo
