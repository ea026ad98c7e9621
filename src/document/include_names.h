#pragma once
// Where an ".INCLUDE:" line's file is looked for. A relative name is taken
// from the directory of the document that includes it, and from the current
// directory when it is not there; an absolute name, or one that climbs out
// with "..", is taken as it is (documents often share parts). A restricted
// policy keeps every include inside the document's directory instead: an
// absolute name, a ".." that leads out of it, and a link that leads out of it
// are refused, each with its reason ("sub/../X" stays inside and is allowed).
//
// The names are not looked up here beyond what the policy needs: TextFile::Open
// applies the DOS name rules (any case, backslashes) to each candidate.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/text_chunks.h"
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

// Why the restricted policy refuses an include name.
enum class IncludeRefusal : std::uint8_t {
  kNone,
  kOutsideDirectory,  // an absolute name, or a ".." that leads out
  kLinkLeadsOut,      // inside by its name, but a link leads out
};
// The reason a refused include's box gives (its second line).
std::string_view RefusalReason(IncludeRefusal refusal);

// The files to try for an include name, in order. When `error` is not kNone
// the policy refuses the name (for `refusal`) and nothing may be opened;
// otherwise `primary` is opened and, when it does not exist and `fallback` is
// not empty, `fallback`.
struct IncludeTarget {
  std::string primary;
  std::string fallback;
  platform::DosError error = platform::DosError::kNone;
  IncludeRefusal refusal = IncludeRefusal::kNone;
};
IncludeTarget ResolveIncludeName(std::string_view documentDir, std::string_view name,
                                 IncludePolicy policy);

// What OpenInclude did: the DOS error of the failure (of the first candidate
// when none exists), the refusal when the policy refused the name, and the
// candidate that was opened.
struct IncludeOpened {
  platform::DosError error = platform::DosError::kNone;
  IncludeRefusal refusal = IncludeRefusal::kNone;
  std::string path;
};
// Opens the include `name` under `rules`: the first candidate that exists.
IncludeOpened OpenInclude(platform::TextFile& file, const IncludeRules& rules,
                          std::string_view name);
// The same for a file read in blocks of lines.
IncludeOpened OpenInclude(platform::TextChunks& file, const IncludeRules& rules,
                          std::string_view name);

// True when the file at `path` lies on one of the kernel's file systems
// (/proc, /sys and the like), whose files report a size of 0 whatever they
// hold: a reader that reads a file up to its size inserts nothing of one.
bool SizeNotReported(std::string_view path);

}  // namespace vexo
