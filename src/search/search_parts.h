#pragma once
// Pieces the search commands share: the quoting in their messages, the mouse
// pointer hidden while they work, and the pick list of what they found.

#include <functional>
#include <string_view>

#include "kit/window_kit.h"
#include "platform/machine.h"
#include "support/str255.h"

namespace vexo::search_parts {

// lead + "S" + tail, S in quotation marks.
Str255 Quoted(std::string_view lead, std::string_view s, std::string_view tail);

// Hides the mouse pointer for its lifetime, where there is a mouse.
class HiddenPointer {
 public:
  explicit HiddenPointer(platform::Machine& m) : m_(m), present_(m.MousePresent()) {
    if (present_) m_.HideMouse();
  }
  ~HiddenPointer() {
    if (present_) m_.ShowMouse();
  }
  HiddenPointer(const HiddenPointer&) = delete;
  HiddenPointer& operator=(const HiddenPointer&) = delete;

 private:
  platform::Machine& m_;
  bool present_;
};

// The pick list of found topics under `header`, in the topic search's place
// and colours, with first-letter choice: the number of the chosen item (from
// 1), or 0 when the list was left without a choice.
int PickFound(platform::WindowKit& kit, std::string_view header, int count,
              std::function<Str255(int)> item);

}  // namespace vexo::search_parts
