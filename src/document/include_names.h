#pragma once
// Where an ".INCLUDE:" line's file is looked for. A relative name is taken
// from the directory of the document that includes it, and from the current
// directory when it is not there; an absolute name, or one that climbs out
// with "..", is taken as it is (documents often share parts). A restricted
// policy keeps every include inside the document's directory instead.
//
// The names are not looked up here beyond what the policy needs: TextFile::Open
// applies the DOS name rules (any case, backslashes) to each candidate.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/text_file.h"

namespace vexo {

enum class IncludePolicy : std::uint8_t {
  kAnywhere,           // relative to the document, then the current directory; any path
  kInsideDocumentDir,  // relative names that stay inside the document's directory only
};

// What a section loader needs to place the includes of one document.
struct IncludeRules {
  std::string documentDir = ".";  // the directory of the open document
  IncludePolicy policy = IncludePolicy::kAnywhere;
};

// The rules for the document opened by the name `documentName`.
IncludeRules IncludeRulesFor(std::string_view documentName, IncludePolicy policy);

// The files to try for an include name, in order. When `error` is not kNone
// the policy refuses the name and nothing may be opened; otherwise `primary`
// is opened and, when it does not exist and `fallback` is not empty, `fallback`.
struct IncludeTarget {
  std::string primary;
  std::string fallback;
  platform::DosError error = platform::DosError::kNone;
};
IncludeTarget ResolveIncludeName(std::string_view documentDir, std::string_view name,
                                 IncludePolicy policy);

// Opens the include `name` under `rules`: the first candidate that exists.
// Gives the DOS error of the failure (of the first candidate when none exists).
platform::DosError OpenInclude(platform::TextFile& file, const IncludeRules& rules,
                               std::string_view name);

}  // namespace vexo
