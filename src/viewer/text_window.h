#pragma once
// Text windows: the state of one open topic window and of the document's
// windows together, the attributes lines are written with, and the geometry
// rules for a new window. The drawing and scrolling operations are members of
// Viewer (viewer.h), defined in text_window.cc.
//
// Invariants: a DocWindow's topLine is a node of the list that starts at
// firstLine (both none for an empty section); its buttons are those found on
// the rows now shown, in screen order.

#include <cstdint>
#include <string>

#include "document/include_names.h"
#include "document/text_line.h"
#include "document/window_settings.h"
#include "platform/dos/text_file.h"
#include "platform/memory/heap.h"

namespace vexo {

struct Button;

// The four attributes of a window line: plain text, text between two code-1
// characters, between two code-2 characters (the current button) and between
// two code-3 characters (every other button).
struct DisplayAttrs {
  std::uint8_t normal = 0x1E;
  std::uint8_t alternate = 0x1B;
  std::uint8_t selected = 0x6F;
  std::uint8_t button = 0x0E;
  friend bool operator==(const DisplayAttrs&, const DisplayAttrs&) = default;
};

// The state all windows of one open document share.
struct DocSession {
  platform::TextFile* file = nullptr;  // the document, from which topics are loaded
  WindowSettings settings;             // geometry and colours of the next window
  TextLine* bookmark = nullptr;        // a line of the window on top, or none
  IncludeRules includes;               // where the sections' include files are found
  std::string documentName;            // the name the document was opened by
};

// One open text window.
struct DocWindow {
  TextLine* firstLine = nullptr;
  TextLine* topLine = nullptr;
  Button* firstButton = nullptr;
  Button* lastButton = nullptr;
  Button* currentButton = nullptr;
  std::uint16_t visibleRows = 0;
  bool closed = false;
};

// Keeps a geometry only when its framed window lies on the 80x25 screen (the
// bottom row left free) with an interior of at least 2x2; otherwise the
// default 65x15 window at (2,2). Colours stay.
void FitWindowSettings(WindowSettings& settings);

// The attributes of a topic window made with `settings`: text and frame
// colours as they are; buttons in their foreground colour on black, with a
// readable replacement where that foreground would be black or blue.
DisplayAttrs TopicDisplayAttrs(const WindowSettings& settings);

// The saved DisplayAttrs, one entry per window above the main window plus the
// bottom entry pushed with the main window, which is never popped. Entries
// live on the Heap; Reset forgets them (the heap is given back as a whole
// between documents, so they are not freed one by one).
class DisplayAttrStack {
 public:
  explicit DisplayAttrStack(platform::Heap& heap) : heap_(heap) {}

  // False (and nothing pushed) when the heap has no room for the entry.
  bool Push(const DisplayAttrs& attrs);
  // The attributes of the top entry, which is removed, unless it is the bottom
  // one: then nothing changes and false is given.
  bool Pop(DisplayAttrs& attrs);
  void Reset() { top_ = nullptr; }
  int Depth() const;

 private:
  struct Entry {
    Entry* below;
    Entry* above;
    DisplayAttrs saved;
  };
  platform::Heap& heap_;
  Entry* top_ = nullptr;
};

}  // namespace vexo
