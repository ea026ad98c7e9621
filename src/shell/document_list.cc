/*
 * Splits one list line at its first "/": "Guide/guide.doc" shows "Guide" and names "guide.doc";
 * without a slash, the whole line is the name.
 */
#include "shell/document_list.h"

#include "shell/shell_text.h"
#include "support/strings.h"

namespace vexo {

TopicsEntry SplitTopicsEntry(std::string_view line) {
  TopicsEntry entry;
  Str255 shown = FirstWord(line, CharSet{'/'});
  entry.shown = shown.view().substr(0, shell_text::kMaxEntryShown);
  std::size_t slash = line.find('/');
  entry.name = slash == std::string_view::npos ? line : line.substr(slash + 1);
  return entry;
}

}  // namespace vexo
