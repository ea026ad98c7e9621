#pragma once
// "Topics.Doc": the list of documents offered on the opening screen. Each line
// is an entry: the text before the first "/" is shown, the text after it is
// the document's file name, unchanged. A line without "/" is both.

#include <string_view>

#include "support/str255.h"

namespace vexo {

struct TopicsEntry {
  Str255 shown;  // at most 72 characters
  Str255 name;
};

TopicsEntry SplitTopicsEntry(std::string_view line);

}  // namespace vexo
