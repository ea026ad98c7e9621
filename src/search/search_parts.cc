/*
 * Builds quoted message text for the searches and runs their pick list with fixed placement and
 * colours, taking each entry's text from the caller's function.
 */
#include "search/search_parts.h"

#include <utility>

#include "kit/pick_list.h"
#include "search/search_text.h"

namespace vexo::search_parts {

namespace text = search_text;

Str255 Quoted(std::string_view lead, std::string_view s, std::string_view tail) {
  Str255 line(lead);
  line.Append('"');
  line.Append(s);
  line.Append('"');
  line.Append(tail);
  return line;
}

int PickFound(platform::WindowKit& kit, std::string_view header, int count,
              std::function<Str255(int)> item) {
  platform::PickLayout layout;
  layout.left = text::kPickLeft;
  layout.top = text::kPickTop;
  layout.right = text::kPickRight;
  layout.bottom = text::kPickBottom;
  const auto& c = text::kPickColours;
  layout.colours = platform::PickColours{c[0], c[1], c[2], c[3], c[4], c[5]};
  layout.header = header;
  layout.count = count;
  layout.item = std::move(item);
  layout.initial = 1;
  layout.firstLetter = true;
  layout.mouse = true;
  const platform::PickResult result = platform::RunPickList(kit, layout);
  // Items count from 1, which leaves 0 free for "no choice"; callers test for 0 before subtracting
  // 1 to index their own list.
  return result.chosen ? result.index : 0;
}

}  // namespace vexo::search_parts
