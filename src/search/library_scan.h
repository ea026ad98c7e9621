#pragma once
// The search through whole documents: every topic of a document, MAIN
// included, read straight from the document's file and its include files as
// the reader would show them, without loading them. Behind `vexo --apropos`
// and the reader's searches of all topics and of the library.
//
// What is searched: the shown form of each text line of a topic's section
// (tabs expanded as a window shows them, button markup as written), the lines
// of its include files in place, hidden "." lines left out. The text is
// compared as the string search compares it: each character of a line in the
// capitals of code page 437, blanks as typed.
//
// Sections follow the section loader's rules: MAIN runs from the first line
// to its ".END:", each topic from the line after its ".TOPIC:" line to the
// first ".END:" whose argument begins with its name; so sections may overlap,
// and a line may belong to several topics. A topic whose name equals an
// earlier one's in upper case cannot be opened by its name and is not
// searched, nor are topics past the 512 the topic index holds.
//
// Memory: a buffer for the document and one for the include file being read
// (platform/dos/text_chunks.h), and a record of each section being read;
// nothing of the text is kept. Each file is read once, and no index is made.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "document/document_format.h"
#include "document/include_names.h"
#include "platform/dos/text_chunks.h"
#include "platform/dos/text_file.h"
#include "search/text_scan.h"
#include "support/str255.h"

namespace vexo {

// The shown form of a line as a file holds it (at most 255 characters): what
// a window shows of it once it is loaded.
Str255 ShownLine(std::string_view line);

// Where a text (held in capitals) stands in raw bytes, each byte compared in
// the capitals of code page 437: two of its characters, the rarest, are
// looked for at their distance sixteen places at a time, and each place
// where both stand is compared whole.
class CapitalsFinder {
 public:
  explicit CapitalsFinder(std::string_view capitals);
  // The first place at or after `from` where the text stands; npos for none
  // (always for an empty text).
  std::size_t Find(std::string_view bytes, std::size_t from) const;
  std::size_t size() const { return text_.size(); }

 private:
  // One character of the text: its place, and the bytes whose capital it is.
  struct Probe {
    std::size_t at = 0;
    std::array<std::uint8_t, 8> bytes{};
    std::size_t count = 0;
  };
  bool StandsAt(const std::uint8_t* t) const;

  Str255 text_;
  Probe rare_, other_;
};

// The text a whole-document search looks for, prepared once for all files.
class ShownTextFinder {
 public:
  // `text` in code page 437, as typed; it is held in the capitals of code
  // page 437, blanks and all.
  explicit ShownTextFinder(std::string_view text);

  std::string_view text() const { return text_; }
  // Whether a line in shown form holds the text. An empty text, and one
  // longer than a line, is found nowhere.
  bool InShown(std::string_view shown) const;
  // The same for a loaded line, in stored form.
  bool InStored(std::string_view stored) const;
  // The first place at or after `from` in `bytes` (lines as a file holds
  // them) that may lie in a line holding the text: where the text's longest
  // run without blanks stands, since a shown line holds such a run only where
  // its file does. Every place for a text of blanks; npos for none.
  std::size_t NextCandidate(std::string_view bytes, std::size_t from) const;

 private:
  std::string text_;
  bool findable_ = false;
  StringFinder whole_;    // in shown lines
  CapitalsFinder piece_;  // in the file's bytes; empty: the text is blanks
};

// A topic that holds the text, at the first of its lines that does.
struct TopicHit {
  std::string_view topic;  // as its ".TOPIC:" line names it; kMainTopicName for MAIN
  std::string_view file;   // the document or the include file that holds the line, as opened
  std::int64_t line = 0;   // the line's number in that file, from 1
  std::string_view text;   // the line in shown form
};

// An include file named in a section that cannot be opened: the reader shows
// the reason and does not open the topic.
struct IncludeFailure {
  std::string_view document;  // as opened
  std::int64_t line = 0;      // of the ".INCLUDE:" line
  std::string_view name;      // as the line names it
  platform::DosError error = platform::DosError::kNone;
};

struct ScanCallbacks {
  std::function<void(const TopicHit&)> hit;
  std::function<void(const IncludeFailure&)> includeFailed;  // may be empty
  // Asked before each read of the document and its include files (may be
  // empty): once it gives true nothing more is read, and the scan ends with
  // the hits given so far.
  std::function<bool()> stop;
};

// Opens the include file that an ".INCLUDE:" line names (as written).
using IncludeOpener =
    std::function<platform::DosError(std::string_view name, platform::TextChunks& file)>;
// Include files found as the reader finds them, by `rules`.
IncludeOpener IncludesBy(const IncludeRules& rules);

// Scans the open `document` to its end: gives callbacks.hit each topic that
// holds the text, at its first line that does, in the order of those lines
// (topics that share the line in the order their sections began). Include
// files are read with the document's options.
void ScanDocument(platform::TextChunks& document, const IncludeOpener& includes,
                  const ShownTextFinder& finder, const ScanCallbacks& callbacks);

// Opens the document `path` and scans it, its include files found as the
// reader finds them under `policy`, all read with `files` (the reader's
// options). Gives the DOS error of a document that cannot be opened, which
// is then not scanned.
platform::DosError ScanDocumentFile(std::string_view path, IncludePolicy policy,
                                    const ShownTextFinder& finder, const ScanCallbacks& callbacks,
                                    const platform::TextFileOptions& files = {});

// A document of the library, as the list of documents names it.
struct LibraryDocument {
  Str255 shown;      // the text the list shows
  std::string path;  // the file, as it opens from the current directory
};

}  // namespace vexo
