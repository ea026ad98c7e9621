#pragma once
// The section loader: reads one topic's section from the document file, from
// the file's current position, and obeys the directives it meets. ".END:"
// whose argument begins with the section's name (upper case) ends it;
// ".WINDOW:" changes `settings`; ".INCLUDE:" inserts another file's lines,
// whatever they are, found by `includes` (document/include_names.h); every
// other directive is skipped.
//
// LoadSection keeps the lines as a list of TextLine nodes, for a window.
// StreamSection hands each line on as it is read, for a reader that writes
// them out at once and keeps none: the heap is claimed as the list would take
// it, so that the same lines are read, the same include files weighed and
// the same messages shown. Both are one walk (ReadSection) over SectionLines.
//
// Call order: position the file first (rewound for MAIN, FindTopic for the
// others). Afterwards the file stands after the section's ".END:" line, or at
// its end. The caller of LoadSection owns the list and frees it with
// FreeLineList.

#include <string_view>

#include "boxes/boxes.h"
#include "document/include_names.h"
#include "document/text_line.h"
#include "document/window_settings.h"
#include "platform/dos/text_file.h"
#include "platform/memory/heap.h"
#include "platform/memory/heap_claim.h"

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

// Where the walk of a section puts its text lines.
class SectionLines {
 public:
  virtual ~SectionLines() = default;
  // Takes the next text line as read (at most 255 bytes); false when the heap
  // has no room for it, which ends the walk.
  virtual bool Append(std::string_view line) = 0;
  // Called before an include file is weighed against the heap's free bytes,
  // which must then count every line taken.
  virtual void Settle() {}
  // True when the lines of an include file can be taken back (DropInclude),
  // to be read again in another encoding. A sink that cannot is given each
  // include's lines in their final encoding from the first.
  virtual bool KeepsLines() const { return false; }
  // Called before an include file's first line.
  virtual void BeginInclude() {}
  // Takes back the lines appended since BeginInclude (only when KeepsLines).
  virtual void DropInclude() {}
};

// The walk itself: reads the section into `lines`. Gives whether the last
// include file tried failed to open (see LoadedSection).
bool ReadSection(platform::TextFile& file, std::string_view name, WindowSettings& settings,
                 Boxes& boxes, platform::Heap& heap, const IncludeRules& includes,
                 SectionLines& lines);

// Lines handed on one by one as they are read, each counted against the heap
// as LoadSection's node for it (platform/memory/heap_claim.h). The claim is
// given back when the object goes, or by Release.
class StreamedLines : public SectionLines {
 public:
  explicit StreamedLines(platform::Heap& heap) : claim_(heap) {}
  bool Append(std::string_view line) final;
  void Settle() final { claim_.Settle(); }
  // Gives back the heap the lines were counted against.
  void Release() { claim_.Release(); }

 protected:
  // One line of the section in its shown form (DetabLine of its stored
  // form); a line that begins with "." is hidden.
  virtual void Pass(std::string_view shown) = 0;

 private:
  platform::HeapClaim claim_;
};

}  // namespace vexo
