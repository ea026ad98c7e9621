#include "document/section_loader.h"

#include "document/document_format.h"
#include "support/strings.h"

namespace vexo {

namespace {

// An include file needs this much free heap per byte of its size.
constexpr double kIncludeMemoryFactor = 1.15;

class SectionBuilder {
 public:
  SectionBuilder(Boxes& boxes, platform::Heap& heap, const IncludeRules& includes,
                 const platform::TextFileOptions& files)
      : boxes_(boxes), heap_(heap), includes_(includes), files_(files) {}

  // Appends the stored form of `line`; false when the heap has no room left
  // (the message has then been shown).
  bool Append(std::string_view line) {
    char stored[Str255::kMax];
    TextLine* node = MakeTextLine(std::string_view(stored, EntabLineInto(line, stored)), heap_);
    if (node == nullptr) {
      boxes_.ShowMessage(false, "Insufficient memory to load the whole topic.",
                         "If possible, back out of window(s) to recover memory.");
      return false;
    }
    AppendTextLine(list_, node);
    return true;
  }

  // Inserts every line of the file `name`; false when the heap ran out. The
  // file is opened once, and its size, taken then, is both what the memory
  // test weighs and as much as is read. Messages name the file in upper case;
  // it is opened as written first, since DOS names match in any case and a
  // name that exists as written needs no directory scan. Its encoding is
  // settled as it is read: should it turn out not to be UTF-8 after lines
  // were decoded from UTF-8, those lines are read again.
  bool Include(std::string_view name) {
    Str255 fname = UpperCase(name);
    platform::TextFile included(files_);
    platform::DosError error = OpenInclude(included, includes_, name);
    if (error != platform::DosError::kNone) {
      boxes_.ReportOpenFailure(fname.view(), error);
      includeFailed_ = true;
      return true;
    }
    double needed = static_cast<double>(included.Size()) * kIncludeMemoryFactor;
    if (needed > static_cast<double>(heap_.TotalFree())) {
      Str255 line1 = Str255("Include file \"") + fname.view();
      line1.Append("\" too large for avail memory.");
      boxes_.ShowMessage(false, line1.view(),
                         "If possible, back out of window(s) to recover memory.");
      return true;
    }
    includeFailed_ = false;
    TextLine* before = list_.last;
    if (!AppendAll(included)) return false;
    if (!included.LinesNeedRereading()) return true;
    TruncateTextList(list_, before, heap_);
    included.Rewind();
    return AppendAll(included);
  }

  LoadedSection Loaded() const { return LoadedSection{list_, includeFailed_}; }

 private:
  // Appends every line of `file` from where it stands; false when the heap
  // ran out.
  bool AppendAll(platform::TextFile& file) {
    Str255 line;
    while (file.ReadLine(line)) {
      if (!Append(line.view())) return false;
    }
    return true;
  }

  Boxes& boxes_;
  platform::Heap& heap_;
  const IncludeRules& includes_;
  const platform::TextFileOptions& files_;
  SectionList list_;
  bool includeFailed_ = false;
};

}  // namespace

LoadedSection LoadSection(platform::TextFile& file, std::string_view name, WindowSettings& settings,
                          Boxes& boxes, platform::Heap& heap, const IncludeRules& includes) {
  Str255 key = UpperCase(name);
  // Each line is read in its final form: a document that its topic index has
  // read through is settled already, so this reads nothing more.
  file.SettleEncoding();
  SectionBuilder builder(boxes, heap, includes, file.options());
  Str255 line;
  bool done = false;
  while (!done && file.ReadLine(line)) {
    // Most directives are only skipped: their kind is told from the first
    // bytes, and only the three that act have their argument taken.
    switch (DirectiveKindOf(line.view())) {
      case Directive::kText: done = !builder.Append(line.view()); break;
      case Directive::kEnd:
        // Only as many characters as the name has are compared: an empty
        // name is ended by every ".END:" line.
        done = StartsWithUpper(ParseDirective(line.view()).argument.view(), key.view());
        break;
      case Directive::kWindow:
        ApplyWindowLine(ParseDirective(line.view()).argument.view(), settings);
        break;
      case Directive::kInclude:
        done = !builder.Include(ParseDirective(line.view()).argument.view());
        break;
      case Directive::kTopic:
      case Directive::kComment:
      case Directive::kOther: break;
    }
  }
  return builder.Loaded();
}

}  // namespace vexo
