// The document checker: the document is read with the program's own line
// reader, topic index, section loader and button parser; the checker adds
// only what a reader would not say (where, and how bad).

#include "tools/check/document_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "boxes/boxes.h"
#include "document/document_format.h"
#include "document/include_names.h"
#include "document/section_loader.h"
#include "document/topic_index.h"
#include "platform/dos/line_scan.h"
#include "platform/dos/text_encoding.h"
#include "platform/dos/text_file.h"
#include "platform/video/cp437.h"
#include "support/strings.h"
#include "support/visible_text.h"
#include "tools/check/reader_messages.h"
#include "viewer/button_actions.h"
#include "viewer/buttons.h"
#include "viewer/text_window.h"

namespace vexo::check {

namespace {

constexpr std::size_t kWindowValues = 10;
constexpr int kColourPairs = 6;  // the first six values are colours

// One line of a file as the reader's line rule cuts it: CR, CR LF and a lone
// LF end a line, Ctrl-Z ends the file. `text` holds every byte, also beyond
// the 255 the reader keeps.
struct RawLine {
  std::int64_t start = 0;
  std::int64_t end = 0;  // after the line end
  std::string text;
  std::size_t length = 0;  // in characters, as the reader counts them before cutting
};

std::vector<RawLine> SplitLines(const std::string& bytes) {
  std::vector<RawLine> lines;
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] != platform::kEndOfFileMark) {
    RawLine line;
    line.start = static_cast<std::int64_t>(at);
    std::size_t end = at + platform::FindLineEnd(bytes.data() + at, bytes.size() - at);
    line.text = bytes.substr(at, end - at);
    line.length = line.text.size();
    at = end;
    if (at < bytes.size() && bytes[at] != platform::kEndOfFileMark) {
      if (bytes[at] == platform::kCarriageReturn && at + 1 < bytes.size() &&
          bytes[at + 1] == platform::kLineFeed) {
        ++at;
      }
      ++at;
    }
    line.end = static_cast<std::int64_t>(at);
    lines.push_back(std::move(line));
  }
  return lines;
}

// The 0-based index of the line that holds byte `offset`, or -1.
int LineHolding(const std::vector<RawLine>& lines, std::int64_t offset) {
  auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                             [](std::int64_t o, const RawLine& l) { return o < l.start; });
  if (it == lines.begin()) return -1;
  --it;
  return offset < it->end ? static_cast<int>(it - lines.begin()) : -1;
}

// Opens `path` with the reader's own open, with its refusals, and reads all
// of it; `file` then knows its encoding.
bool ReadWholeFile(platform::TextFile& file, const std::string& path, std::string& bytes,
                   std::string& why) {
  platform::DosError error = file.Open(path);
  if (error == platform::DosError::kNone && !file.ReadWhole(bytes)) {
    error = platform::DosError::kOther;
  }
  if (error != platform::DosError::kNone) {
    why = OpenFailureReason(error).line2;
    return false;
  }
  return true;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Collects diagnostics once each, in file order and then line order.
class Sink {
 public:
  void Add(const std::string& file, int line, Severity severity, std::string message) {
    auto key = std::make_tuple(file, line, message);
    if (!seen_.insert(key).second) return;
    auto order = fileOrder_.emplace(file, static_cast<int>(fileOrder_.size())).first->second;
    entries_.push_back({order, line, static_cast<int>(entries_.size()),
                        Diagnostic{file, line, severity, std::move(message)}});
  }
  std::vector<Diagnostic> Sorted() {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return std::tie(a.fileOrder, a.line, a.seq) < std::tie(b.fileOrder, b.line, b.seq);
    });
    std::vector<Diagnostic> out;
    for (Entry& e : entries_) out.push_back(std::move(e.d));
    return out;
  }

 private:
  struct Entry {
    int fileOrder, line, seq;
    Diagnostic d;
  };
  std::set<std::tuple<std::string, int, std::string>> seen_;
  std::map<std::string, int> fileOrder_;
  std::vector<Entry> entries_;
};

using RecordingBoxes = ReaderMessages;

// A file whose lines the reader shows: the document or an include file.
struct SourceFile {
  std::string name;  // as reported
  std::vector<RawLine> lines;
  bool utf8 = false;  // read as UTF-8: lines hold their CP437 decoding
};

// A file the reader takes as UTF-8 reaches it decoded to CP437, each
// character counted once: the checker looks at the same text.
void DecodeAsTheReaderDoes(SourceFile& f, platform::TextEncoding encoding) {
  if (encoding != platform::TextEncoding::kUtf8) return;
  f.utf8 = true;
  platform::Utf8ToCp437 decoder;
  Str255 decoded;
  for (RawLine& l : f.lines) {
    l.length = static_cast<std::size_t>(std::count_if(l.text.begin(), l.text.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
    decoder.Decode(l.text, decoded);
    l.text.assign(decoded.view());
  }
}

// One line as the reader shows it, and where it came from.
struct ShownLine {
  const SourceFile* file;
  int index;  // 0-based line index in the file
};

struct Section {
  std::string name;
  int entry = 0;  // index entry, 0 for MAIN
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::vector<ShownLine> lines;
};

// Where the buttons of one shown line lead.
struct LineTargets {
  std::vector<std::string> topics;
  bool allTopics = false;  // an "@INDEX " button offers every topic
};

// The keyword a button flag stands for, for messages.
struct FlagName {
  bool Button::*flag;
  std::string_view keyword;
};
// clang-format off
constexpr FlagName kFlagNames[] = {
    {&Button::isTopicRef, "BUTTON:"},    {&Button::isProgram, "PROGRAM:"},
    {&Button::isMenu, "MENU:"},          {&Button::isIndex, "@INDEX"},
    {&Button::isSearch, "@SEARCH"},      {&Button::isSearchAgain, "@SEARCHAGAIN"},
    {&Button::isMainWindow, "@MAINWINDOW"}, {&Button::isVexoMenu, "@VEXOMENU"},
    {&Button::isExit, "@EXIT"},          {&Button::isPrint, "@PRINT"},
    {&Button::isHelp, "@HELP"},
};
// clang-format on

std::string_view KeywordOf(const Button& b) {
  for (const FlagName& f : kFlagNames) {
    if (b.*(f.flag)) return f.keyword;
  }
  return {};
}

bool ContainsUpper(std::string_view text, std::string_view word) {
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (StartsWithUpper(text.substr(i), word)) return true;
  }
  return false;
}

bool AllLetters(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

class Checker {
 public:
  Checker(const std::string& path, IncludePolicy policy, platform::Heap& heap,
          const platform::TextFileOptions& files)
      : path_(path),
        rules_(IncludeRulesFor(path, policy)),
        heap_(heap),
        files_(files),
        docFile_(files) {}

  DocumentReport Run() {
    DocumentReport report;
    heap_.Reset();
    std::string bytes, why;
    if (!ReadWholeFile(docFile_, path_, bytes, why)) {
      sink_.Add(path_, 0, Severity::kError, "cannot be read: " + why);
      report.unreadable = true;
      report.diagnostics = sink_.Sorted();
      return report;
    }
    doc_.name = path_;
    doc_.lines = SplitLines(bytes);
    CheckEncoding(doc_);
    DecodeAsTheReaderDoes(doc_, docFile_.encoding());
    CheckLineLengths(doc_);
    BuildIndex();
    report.topics = index_.count();
    LoadSections();
    CheckDirectives();
    CheckDuplicates();
    CheckButtonsAndReach();
    docFile_.Close();
    heap_.Reset();
    report.diagnostics = sink_.Sorted();
    return report;
  }

 private:
  // A message holds the document's text as the reader holds it (CP437; a
  // UTF-8 file's lines come decoded): the report shows each character beyond
  // ASCII as its glyph, and FormatDiagnostic makes the controls visible.
  void Error(const SourceFile& f, int index, const std::string& message) {
    sink_.Add(f.name, index + 1, Severity::kError, platform::Cp437TextToUtf8(message));
  }
  void Warning(const SourceFile& f, int index, const std::string& message) {
    sink_.Add(f.name, index + 1, Severity::kWarning, platform::Cp437TextToUtf8(message));
  }
  // The first 255 bytes of a line: what the reader keeps.
  static std::string_view Kept(const RawLine& l) {
    return std::string_view(l.text).substr(0, std::min(l.text.size(), Str255::kMax));
  }

  // Lines cut on reading.
  void CheckLineLengths(const SourceFile& f) {
    for (std::size_t i = 0; i < f.lines.size(); ++i) {
      std::size_t n = f.lines[i].length;
      if (n > Str255::kMax) {
        Error(f, static_cast<int>(i),
              "line is " + std::to_string(n) + " characters long; the reader keeps the first 255");
      }
    }
  }

  // A file with UTF-8 sequences in it is taken as UTF-8; one without any is
  // code page 437, in which every byte is a character. The first byte that
  // breaks UTF-8 in a UTF-8 file is reported, and in any file when every file
  // is read as UTF-8 (the reader shows such bytes as "?").
  void CheckEncoding(const SourceFile& f) {
    const platform::EncodingChoice choice = files_.encoding;
    if (choice == platform::EncodingChoice::kCp437) return;
    int firstBad = -1, badCol = 0, badLines = 0;
    unsigned badByte = 0;
    bool anyUtf8 = false;
    for (std::size_t i = 0; i < f.lines.size(); ++i) {
      const std::string& t = f.lines[i].text;
      bool lineBad = false;
      for (std::size_t p = 0; p < t.size();) {
        auto c = static_cast<unsigned char>(t[p]);
        std::size_t len = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
        bool ok = len != 0 && p + len <= t.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
          ok = (static_cast<unsigned char>(t[p + k]) & 0xC0) == 0x80;
        }
        if (ok && len == 2 && c < 0xC2) ok = false;  // overlong
        if (ok) {
          if (len > 1) anyUtf8 = true;
          p += len;
          continue;
        }
        if (!lineBad && firstBad < 0) {
          firstBad = static_cast<int>(i);
          badCol = static_cast<int>(p) + 1;
          badByte = c;
        }
        lineBad = true;
        ++p;
      }
      if (lineBad) ++badLines;
    }
    bool forced = choice == platform::EncodingChoice::kUtf8;
    if ((!anyUtf8 && !forced) || firstBad < 0) return;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%02X", badByte);
    std::string message =
        "not valid UTF-8: byte " + std::string(hex) + " at column " + std::to_string(badCol) +
        (forced ? ", in a file read as UTF-8" : ", in a file that is UTF-8 elsewhere");
    if (badLines > 1) message += " (" + std::to_string(badLines - 1) + " more lines like it)";
    Warning(f, firstBad, message);
  }

  void BuildIndex() {
    BuildTopicIndex(index_, docFile_, boxes_, heap_);
    for (const RecordingBoxes::Message& m : boxes_.TakeMessages()) {
      if (m.fatal && m.line1 == "Too many topics/buttons found in program.") {
        Error(doc_, TopicLine(TopicIndex::kMaxTopics + 1),
              "more than 512 topics: the reader stops here with " + Quoted(m.line1));
      } else {
        sink_.Add(path_, 0, Severity::kError,
                  "the reader shows " + Quoted(m.line1) + " " + Quoted(m.line2));
      }
    }
  }

  // The line of the n-th topic besides MAIN in file order (0-based index).
  int TopicLine(int n) const {
    int seen = 0;
    for (std::size_t i = 0; i < doc_.lines.size(); ++i) {
      DirectiveLine d = ParseDirective(Kept(doc_.lines[i]));
      if (d.kind != Directive::kTopic || EqualUpper(d.argument.view(), kMainTopicName)) continue;
      if (++seen == n) return static_cast<int>(i);
    }
    return -1;
  }

  int EntryLine(int entry) const { return LineHolding(doc_.lines, index_.Position(entry) - 1); }

  // Loads every section as the reader does, and learns from where to where
  // each one runs and which include files it opened.
  void LoadSections() {
    boxes_.Watch(&docFile_);
    sections_.push_back(Section{std::string(kMainTopicName), 0, 0, 0, {}});
    for (int i = 1; i <= index_.count(); ++i) {
      sections_.push_back(Section{std::string(index_.Name(i)), i, index_.Position(i), 0, {}});
    }
    for (Section& s : sections_) {
      if (!docFile_.Seek(s.start)) continue;
      WindowSettings settings;
      SectionList list = LoadSection(docFile_, s.name, settings, boxes_, heap_, rules_);
      FreeLineList(list.first, heap_);
      s.end = docFile_.Position();
      for (const RecordingBoxes::Message& m : boxes_.TakeMessages()) {
        int line = LineHolding(doc_.lines, m.position - 1);
        // The include lines are checked on their own, below, with the reason.
        if (line >= 0 && ParseDirective(Kept(doc_.lines[line])).kind == Directive::kInclude)
          continue;
        Error(doc_, line, "the reader shows " + Quoted(m.line1) + " " + Quoted(m.line2));
      }
    }
    boxes_.Watch(nullptr);

    for (Section& s : sections_) {
      for (int i = std::max(0, LineHolding(doc_.lines, s.start));
           i >= 0 && i < static_cast<int>(doc_.lines.size()) && doc_.lines[i].start < s.end; ++i) {
        std::string_view text = Kept(doc_.lines[i]);
        if (!IsDirective(text)) {
          s.lines.push_back({&doc_, i});
          inSection_.insert(i);
          continue;
        }
        inSection_.insert(i);
        DirectiveLine d = ParseDirective(text);
        if (d.kind != Directive::kInclude) continue;
        const SourceFile* f = Include(i, UpperCase(d.argument.view()).str());
        if (f == nullptr) continue;
        for (int k = 0; k < static_cast<int>(f->lines.size()); ++k) {
          if (!IsDirective(Kept(f->lines[k]))) s.lines.push_back({f, k});
        }
      }
    }
  }

  // The file the include on document line `line` names, found as the loader
  // finds it (the name in upper case, as the loader takes it); nullptr, and
  // the error reported, when the reader would not show it.
  const SourceFile* Include(int line, const std::string& name) {
    platform::TextFile probe(files_);
    const IncludeOpened opened = OpenInclude(probe, rules_, name);
    if (opened.refusal != IncludeRefusal::kNone) {
      Error(doc_, line,
            "include file " + Quoted(name) +
                " is refused: " + std::string(RefusalReason(opened.refusal)));
      return nullptr;
    }
    if (opened.error != platform::DosError::kNone) {
      Error(doc_, line,
            "include file " + Quoted(name) +
                " cannot be opened: " + std::string(OpenFailureReason(opened.error).line2));
      return nullptr;
    }
    // Of the names the loader tries, the one that opened.
    const std::string path = probe.path();
    const std::int64_t size = probe.Size();
    if (size == 0 && SizeNotReported(path)) {
      Error(doc_, line,
            "include file " + Quoted(name) +
                " reports a size of 0, as the kernel's files do; the reader inserts nothing");
      return nullptr;
    }
    // More than the whole heap: the loader refuses it, and it is not read here.
    if (size > static_cast<std::int64_t>(heap_.TotalFree())) {
      Error(doc_, line,
            "include file " + Quoted(name) + " is too large for the reader's memory (" +
                std::to_string(size) + " bytes)");
      return nullptr;
    }
    auto it = includes_.find(path);
    if (it != includes_.end()) return it->second.get();
    auto f = std::make_unique<SourceFile>();
    f->name = path;
    std::string bytes;
    if (!probe.ReadWhole(bytes)) {
      includes_[path] = nullptr;
      return nullptr;
    }
    f->lines = SplitLines(bytes);
    CheckEncoding(*f);
    DecodeAsTheReaderDoes(*f, probe.encoding());
    CheckLineLengths(*f);
    const SourceFile* result = f.get();
    includes_[path] = std::move(f);
    return result;
  }

  // The ".WINDOW:" lines the loader obeys.
  void CheckDirectives() {
    for (int i : inSection_) {
      DirectiveLine d = ParseDirective(Kept(doc_.lines[i]));
      if (d.kind == Directive::kWindow) CheckWindowLine(i, d.argument.view());
    }
  }

  void CheckWindowLine(int line, std::string_view argument) {
    if (argument.empty()) return;
    // Colour names first, in the words as written.
    std::vector<std::string> written = SplitValues(argument);
    std::vector<std::string> values = SplitValues(WindowValueText(argument).view());
    if (values.size() > kWindowValues) {
      Error(doc_, line,
            ".WINDOW: has " + std::to_string(values.size()) +
                " values; the reader reads the first ten");
    }
    for (std::size_t k = 0; k < std::min(values.size(), kWindowValues); ++k) {
      Str255 value = Trimmed(values[k]);
      if (value.empty()) continue;
      IntParse parsed = TextToInt(value.view());
      std::string word = k < written.size() ? Trimmed(written[k]).str() : value.str();
      if (parsed.code != 0) {
        if (static_cast<int>(k) < kColourPairs && AllLetters(word)) {
          Warning(doc_, line,
                  "colour name " + Quoted(word) + " is not known; the reader takes 0 (black)");
        } else {
          Error(doc_, line,
                ".WINDOW: value " + Quoted(word) +
                    " is not a number or a colour name; the reader takes 0");
        }
        continue;
      }
      if (static_cast<int>(k) < kColourPairs && (parsed.value < 0 || parsed.value > 15)) {
        Error(doc_, line,
              ".WINDOW: colour " + std::to_string(parsed.value) +
                  " is not one of the 16 colours (0 to 15)");
      }
    }
    WindowSettings asRead;
    asRead.left = asRead.top = asRead.width = asRead.height = 0;
    ApplyWindowLine(argument, asRead);
    if (asRead.left == 0 && asRead.top == 0 && asRead.width == 0 && asRead.height == 0) return;
    WindowSettings fitted = asRead;
    FitWindowSettings(fitted);
    if (fitted.left != asRead.left || fitted.top != asRead.top || fitted.width != asRead.width ||
        fitted.height != asRead.height) {
      Warning(doc_, line,
              "a window " + std::to_string(asRead.width) + " by " + std::to_string(asRead.height) +
                  " at column " + std::to_string(asRead.left) + ", row " +
                  std::to_string(asRead.top) +
                  " does not fit on the screen with its frame; the reader uses 65 by 15 at 2, 2");
    }
  }

  static std::vector<std::string> SplitValues(std::string_view v) {
    std::vector<std::string> out;
    if (v.empty()) return out;
    std::size_t from = 0;
    for (;;) {
      std::size_t comma = v.find(',', from);
      out.emplace_back(v.substr(from, comma == std::string_view::npos ? v.npos : comma - from));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
      if (from == v.size()) break;  // a comma at the end adds no value
    }
    return out;
  }

  // The index entry a lookup of `name` finds, as FindTopic finds it; 0 when
  // none. Each name in upper case is looked up once.
  int EntryFor(std::string_view name) {
    std::string key = UpperCase(name).str();
    auto known = entryOf_.find(key);
    if (known != entryOf_.end()) return known->second;
    int entry = 0;
    if (FindTopic(index_, docFile_, name, boxes_)) {
      std::int64_t at = docFile_.Position();
      for (int i = 1; i <= index_.count() && entry == 0; ++i) {
        if (EqualUpper(index_.Name(i), name) && index_.Position(i) == at) entry = i;
      }
    }
    entryOf_.emplace(std::move(key), entry);
    return entry;
  }

  void CheckDuplicates() {
    for (int i = 1; i <= index_.count(); ++i) {
      int found = EntryFor(index_.Name(i));
      if (found == i) continue;
      int foundLine = EntryLine(found);
      Warning(doc_, EntryLine(i),
              "topic " + Quoted(index_.Name(i)) + " has the same name in upper case as " +
                  Quoted(index_.Name(found)) + " at line " + std::to_string(foundLine + 1) +
                  ", which buttons open");
      shadowed_.insert(i);
    }
  }

  LineTargets CheckShownLine(const ShownLine& at) {
    LineTargets targets;
    const SourceFile& f = *at.file;
    Str255 shown = DetabLine(EntabLine(Kept(f.lines[at.index])));
    std::string_view view = shown.view();
    std::vector<std::string_view> bodies;
    for (std::size_t p = view.find('~'); p != view.npos;) {
      std::size_t q = view.find('~', p + 1);
      if (q == view.npos) {
        Error(f, at.index, "unbalanced button markup: a \"~\" without a partner, shown as a space");
        break;
      }
      bodies.push_back(view.substr(p + 1, q - p - 1));
      if (q == p + 1) Error(f, at.index, "empty button \"~~\"");
      p = view.find('~', q + 1);
    }
    if (bodies.empty()) return targets;

    DocWindow window;
    Str255 line = shown;
    ParseButtons(line, window, 1, heap_);
    std::size_t k = 0;
    for (const Button* b = window.firstButton; b != nullptr; b = b->next, ++k) {
      std::string_view body = k < bodies.size() ? bodies[k] : std::string_view();
      CheckButton(f, at.index, *b, body, targets);
    }
    FreeButtons(window, heap_);
    return targets;
  }

  void CheckButton(const SourceFile& f, int line, const Button& b, std::string_view body,
                   LineTargets& targets) {
    std::string_view keyword = KeywordOf(b);
    std::string shown = Quoted(b.text());
    if (body.empty()) return;  // reported as an empty button
    if (!keyword.empty() && !ContainsUpper(body, "TEXT:")) {
      Error(f, line, Quoted(keyword) + " button without \"TEXT:\": the reader shows " + shown);
      return;
    }
    if (b.sound == sound::kUnknown) {
      Warning(f, line, "button " + shown + " names a sound that is not known; it plays nothing");
    }
    if (b.isProgram) {
      Warning(f, line, "PROGRAM: button " + shown + " runs: " + std::string(b.target()));
      return;
    }
    if (b.isIndex) {
      targets.allTopics = true;
      return;
    }
    if (b.isMenu) {
      int n = MenuItemCount(b.target());
      if (n == 0)
        Error(f, line, "MENU: button " + shown + " offers no topic (each name ends with \"|\")");
      for (int i = 1; i <= n; ++i) {
        Str255 item = MenuItem(b.target(), i);
        if (item.empty()) {
          Error(f, line, "MENU: button " + shown + " has an empty entry");
        } else if (EntryFor(item.view()) == 0) {
          Error(f, line, "MENU: entry " + Quoted(item.view()) + " is not a topic of this document");
        } else {
          targets.topics.push_back(item.str());
        }
      }
      return;
    }
    if (!keyword.empty() && !b.isTopicRef) return;          // the viewer's own commands
    if (!b.hasTarget() && b.sound != sound::kNone) return;  // a sound only
    std::string_view name = b.isTopicRef ? b.target() : b.text();
    if (EntryFor(UpperCase(name).view()) == 0) {
      Error(f, line,
            "button " + shown + " opens the topic " + Quoted(name) +
                ", which is not in the topic index");
    } else {
      targets.topics.emplace_back(name);
    }
  }

  // Every shown line's buttons are checked once; the walk from MAIN follows
  // them to find the topics no button reaches.
  void CheckButtonsAndReach() {
    std::map<std::pair<const SourceFile*, int>, LineTargets> done;
    std::vector<std::vector<LineTargets*>> sectionTargets(sections_.size());
    for (std::size_t s = 0; s < sections_.size(); ++s) {
      for (const ShownLine& l : sections_[s].lines) {
        auto key = std::make_pair(l.file, l.index);
        auto it = done.find(key);
        if (it == done.end()) it = done.emplace(key, CheckShownLine(l)).first;
        sectionTargets[s].push_back(&it->second);
      }
    }
    std::vector<bool> reached(sections_.size(), false);
    std::vector<std::size_t> queue{0};
    reached[0] = true;
    auto reach = [&](int entry) {
      if (entry > 0 && !reached[static_cast<std::size_t>(entry)]) {
        reached[static_cast<std::size_t>(entry)] = true;
        queue.push_back(static_cast<std::size_t>(entry));
      }
    };
    while (!queue.empty()) {
      std::size_t s = queue.back();
      queue.pop_back();
      for (const LineTargets* t : sectionTargets[s]) {
        for (const std::string& name : t->topics) reach(EntryFor(UpperCase(name).view()));
        if (t->allTopics) {
          for (int i = 1; i <= index_.count(); ++i) reach(EntryFor(index_.Name(i)));
        }
      }
    }
    for (int i = 1; i <= index_.count(); ++i) {
      if (reached[static_cast<std::size_t>(i)] || shadowed_.count(i) != 0) continue;
      Warning(doc_, EntryLine(i),
              "topic " + Quoted(index_.Name(i)) + " is not reached from MAIN by any button");
    }
  }

  std::string path_;
  IncludeRules rules_;
  platform::Heap& heap_;
  platform::TextFileOptions files_;
  Sink sink_;
  RecordingBoxes boxes_;
  TopicIndex index_;
  SourceFile doc_;
  platform::TextFile docFile_;
  std::vector<Section> sections_;
  std::set<int> inSection_;  // document lines that some section reads
  std::map<std::string, std::unique_ptr<SourceFile>> includes_;
  std::set<int> shadowed_;              // entries a lookup never finds
  std::map<std::string, int> entryOf_;  // EntryFor's answers, by name in upper case
};

}  // namespace

int DocumentReport::errors() const {
  return static_cast<int>(
      std::count_if(diagnostics.begin(), diagnostics.end(),
                    [](const Diagnostic& d) { return d.severity == Severity::kError; }));
}

int DocumentReport::warnings() const { return static_cast<int>(diagnostics.size()) - errors(); }

DocumentReport CheckDocument(const std::string& path, platform::Heap& heap, IncludePolicy policy,
                             const platform::TextFileOptions& files) {
  return Checker(path, policy, heap, files).Run();
}

std::string FormatDiagnostic(const Diagnostic& d) {
  std::string out = VisibleText(d.file) + ":";
  if (d.line > 0) out += std::to_string(d.line) + ":";
  out += d.severity == Severity::kError ? " error: " : " warning: ";
  return out + VisibleText(d.message);
}

bool PrintDiagnostic(std::FILE* out, const Diagnostic& d) {
  std::string line = FormatDiagnostic(d);
  line += '\n';
  return std::fwrite(line.data(), 1, line.size(), out) == line.size();
}

int RunCheck(const std::vector<std::string>& documents, std::FILE* out, platform::Heap& heap,
             IncludePolicy policy, const platform::TextFileOptions& files) {
  int errors = 0, warnings = 0;
  bool unreadable = false;
  for (const std::string& doc : documents) {
    DocumentReport report = CheckDocument(doc, heap, policy, files);
    for (const Diagnostic& d : report.diagnostics) PrintDiagnostic(out, d);
    errors += report.errors();
    warnings += report.warnings();
    unreadable = unreadable || report.unreadable;
  }
  auto plural = [](int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  std::fprintf(out, "%s checked: %s, %s\n",
               plural(static_cast<int>(documents.size()), "document").c_str(),
               plural(errors, "error").c_str(), plural(warnings, "warning").c_str());
  // A report that did not reach its reader is no clean bill.
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    std::fprintf(stderr, "vexo: cannot write the report: %s\n", std::strerror(errno));
    return kCheckUnreadable;
  }
  if (unreadable) return kCheckUnreadable;
  return errors > 0 ? kCheckErrors : kCheckClean;
}

}  // namespace vexo::check
