#include "document/section_loader.h"

#include "document/document_format.h"
#include "support/strings.h"

namespace vexo {

namespace {

// An include file needs this much free heap per byte of its size.
constexpr double kIncludeMemoryFactor = 1.15;
// The second line of the box for an include file that has no size.
constexpr std::string_view kKernelFileLine2 =
    "A kernel file cannot be included: copy it to a file.";

class SectionWalk {
 public:
  SectionWalk(Boxes& boxes, platform::Heap& heap, const IncludeRules& includes,
              const platform::TextFileOptions& files, SectionLines& lines)
      : boxes_(boxes), heap_(heap), includes_(includes), files_(files), lines_(lines) {}

  // Appends `line`; false when the heap has no room left (the message has
  // then been shown).
  bool Append(std::string_view line) {
    if (lines_.Append(line)) return true;
    ShowNoRoom();
    return false;
  }

  // Inserts every line of the file `name`; false when the heap ran out. The
  // file is opened once, and its size, taken then, is both what the memory
  // test weighs and as much as is read. Messages name the file in upper case;
  // it is opened as written first, since DOS names match in any case and a
  // name that exists as written needs no directory scan. Its encoding is
  // settled as it is read: should it turn out not to be UTF-8 after lines
  // were decoded from UTF-8, those lines are read again. Lines that cannot
  // be taken back are read in the settled encoding from the first.
  bool Include(std::string_view name) {
    Str255 fname = UpperCase(name);
    platform::TextFile included(files_);
    const IncludeOpened opened = OpenInclude(included, includes_, name);
    if (opened.refusal != IncludeRefusal::kNone) {
      // Restricted mode says why, where the plain reason would only deny.
      boxes_.ShowMessage(false, fname.view(), RefusalReason(opened.refusal));
      includeFailed_ = true;
      return true;
    }
    if (opened.error != platform::DosError::kNone) {
      boxes_.ReportOpenFailure(fname.view(), opened.error);
      includeFailed_ = true;
      return true;
    }
    lines_.Settle();
    double needed = static_cast<double>(included.Size()) * kIncludeMemoryFactor;
    if (needed > static_cast<double>(heap_.TotalFree())) {
      Str255 line1 = Str255("Include file \"") + fname.view();
      line1.Append("\" too large for avail memory.");
      boxes_.ShowMessage(false, line1.view(),
                         "If possible, back out of window(s) to recover memory.");
      return true;
    }
    includeFailed_ = false;
    // A kernel file reads as empty here (a file is read up to its size): say
    // so, rather than insert nothing without a word.
    if (included.Size() == 0 && SizeNotReported(opened.path)) {
      Str255 line1 = Str255("Include file \"") + fname.view();
      line1.Append("\" reports a size of 0.");
      boxes_.ShowMessage(false, line1.view(), kKernelFileLine2);
      return true;
    }
    const bool keeps = lines_.KeepsLines();
    if (!keeps) included.SettleEncoding();
    lines_.BeginInclude();
    // Lines decoded in the wrong encoding are read again even when the heap
    // ran out among them: what is shown is the file as it is.
    const bool whole = AppendAll(included);
    if (keeps && included.LinesNeedRereading()) {
      lines_.DropInclude();
      included.Rewind();
      if (AppendAll(included)) return true;
    } else if (whole) {
      return true;
    }
    ShowNoRoom();
    return false;
  }

  bool includeFailed() const { return includeFailed_; }

 private:
  // Appends every line of `file` from where it stands; false when the heap
  // ran out (no message is shown here).
  bool AppendAll(platform::TextFile& file) {
    Str255 line;
    while (file.ReadLine(line)) {
      if (!lines_.Append(line.view())) return false;
    }
    return true;
  }

  void ShowNoRoom() {
    boxes_.ShowMessage(false, "Insufficient memory to load the whole topic.",
                       "If possible, back out of window(s) to recover memory.");
  }

  Boxes& boxes_;
  platform::Heap& heap_;
  const IncludeRules& includes_;
  const platform::TextFileOptions& files_;
  SectionLines& lines_;
  bool includeFailed_ = false;
};

// The lines kept as a window's list of TextLine nodes, in stored form.
class ListLines final : public SectionLines {
 public:
  explicit ListLines(platform::Heap& heap) : heap_(heap) {}

  bool Append(std::string_view line) override {
    char stored[Str255::kMax];
    TextLine* node = MakeTextLine(std::string_view(stored, EntabLineInto(line, stored)), heap_);
    if (node == nullptr) return false;
    AppendTextLine(list_, node);
    return true;
  }
  bool KeepsLines() const override { return true; }
  void BeginInclude() override { beforeInclude_ = list_.last; }
  void DropInclude() override { TruncateTextList(list_, beforeInclude_, heap_); }

  const SectionList& list() const { return list_; }

 private:
  platform::Heap& heap_;
  SectionList list_;
  TextLine* beforeInclude_ = nullptr;
};

}  // namespace

bool ReadSection(platform::TextFile& file, std::string_view name, WindowSettings& settings,
                 Boxes& boxes, platform::Heap& heap, const IncludeRules& includes,
                 SectionLines& lines) {
  Str255 key = UpperCase(name);
  // Each line is read in its final form: a document that its topic index has
  // read through is settled already, so this reads nothing more.
  file.SettleEncoding();
  SectionWalk walk(boxes, heap, includes, file.options(), lines);
  Str255 line;
  bool done = false;
  while (!done && file.ReadLine(line)) {
    // Most directives are only skipped: their kind is told from the first
    // bytes, and only the three that act have their argument taken.
    switch (DirectiveKindOf(line.view())) {
      case Directive::kText: done = !walk.Append(line.view()); break;
      case Directive::kEnd:
        // Only as many characters as the name has are compared: an empty
        // name is ended by every ".END:" line.
        done = StartsWithUpper(ParseDirective(line.view()).argument.view(), key.view());
        break;
      case Directive::kWindow:
        ApplyWindowLine(ParseDirective(line.view()).argument.view(), settings);
        break;
      case Directive::kInclude:
        done = !walk.Include(ParseDirective(line.view()).argument.view());
        break;
      case Directive::kTopic:
      case Directive::kComment:
      case Directive::kOther: break;
    }
  }
  return walk.includeFailed();
}

LoadedSection LoadSection(platform::TextFile& file, std::string_view name, WindowSettings& settings,
                          Boxes& boxes, platform::Heap& heap, const IncludeRules& includes) {
  ListLines lines(heap);
  const bool includeFailed = ReadSection(file, name, settings, boxes, heap, includes, lines);
  return LoadedSection{lines.list(), includeFailed};
}

bool StreamedLines::Append(std::string_view line) {
  // A line read without tabs is its own shown form: DetabLine(EntabLine(x))
  // is x. Only its stored length is needed then, for its node's size.
  const bool hidden = !line.empty() && line[0] == '.';
  if (!HoldsTab(line)) {
    if (!claim_.Take(TextLineRequest(EntabbedLength(line), hidden))) return false;
    Pass(line.substr(0, std::min(line.size(), Str255::kMax)));
    return true;
  }
  char stored[Str255::kMax];
  const std::size_t length = EntabLineInto(line, stored);
  if (!claim_.Take(TextLineRequest(length, hidden))) return false;
  char shown[Str255::kMax];
  Pass(std::string_view(shown, DetabLineInto(std::string_view(stored, length), shown)));
  return true;
}

}  // namespace vexo
