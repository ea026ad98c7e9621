#include "tools/html/site_export.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "boxes/boxes.h"
#include "document/document_format.h"
#include "document/section_loader.h"
#include "document/topic_index.h"
#include "platform/dos/text_encoding.h"
#include "platform/dos/text_file.h"
#include "platform/output_directory.h"
#include "shell/shell_text.h"
#include "support/strings.h"
#include "support/visible_text.h"
#include "tools/check/document_check.h"
#include "tools/check/reader_messages.h"
#include "tools/html/block_pipe.h"
#include "tools/html/html_text.h"
#include "tools/html/line_html.h"
#include "tools/html/section_rows.h"
#include "tools/html/section_source.h"
#include "tools/html/site_style.h"
#include "tools/html/topic_names.h"
#include "tools/html/window_html.h"
#include "viewer/button_actions.h"
#include "viewer/buttons.h"
#include "viewer/text_window.h"
#include "viewer/viewer_text.h"

namespace vexo::html {

namespace {

namespace place = viewer_layout;
namespace shell = shell_layout;

// Pages are handed to the file in pieces of about this size, so that a
// section of any length is never held as HTML in memory whole. The piece's
// room is taken once, with space for the row that passes the mark.
constexpr std::size_t kFlushBytes = 64u << 10;
constexpr std::size_t kPieceRoom = kFlushBytes + (16u << 10);

// The navigation line of the topic pages, in the reader's black on grey.
constexpr std::uint8_t kNavigationAttr = 0x70;
constexpr std::string_view kMainLinkText = "Main window";
constexpr std::string_view kListLinkText = "Topic list";
constexpr std::string_view kPageEnd = "</body>\n</html>\n";

using ExportBoxes = check::ReaderMessages;

// One page being written: HTML gathered in `out` and handed to the file in
// pieces. The first failure is kept; later writes do nothing.
class alignas(kCacheLine) PageFile {
 public:
  int Begin(const platform::OutputDirectory& dir, const std::string& name) {
    out.clear();
    out.reserve(kPieceRoom);
    error_ = file_.Begin(dir, name);
    return error_;
  }
  void MaybeFlush() {
    if (out.size() >= kFlushBytes) Flush();
  }
  int Commit() {
    Flush();
    if (error_ == 0) error_ = file_.Commit();
    return error_;
  }

  std::string out;

 private:
  void Flush() {
    if (error_ == 0) error_ = file_.Write(out);
    out.clear();
  }
  platform::WholeFile file_;
  int error_ = 0;
};

void AppendQuoted(std::string& out, std::string_view cp437) {
  out += '"';
  out.append(cp437);
  out += '"';
}

// A MENU: button's list, shown below the window.
struct MenuList {
  std::string id;
  std::vector<std::pair<Str255, int>> items;  // name, index entry (0: no such topic)
};

// A report about one line of the section being written.
struct LineWarning {
  std::size_t line;     // index in the section's list
  std::string message;  // CP437
};

class SiteExport;
class SectionPage;

// What the buttons of one page become.
class alignas(kCacheLine) PageLinks final : public ButtonLinker {
 public:
  explicit PageLinks(const SiteExport& site) : site_(site) {}
  void LinkFor(const Button& b, ButtonLink& link) override;

  std::size_t line = 0;  // the section line being written
  std::vector<MenuList> menus;
  std::vector<LineWarning> warnings;

 private:
  void TopicLink(const Button& b, std::string_view name, ButtonLink& link);
  const SiteExport& site_;
};

class SiteExport {
 public:
  SiteExport(const ExportOptions& options, std::FILE* err, platform::Heap& heap)
      : options_(options),
        err_(err),
        heap_(heap),
        rules_(IncludeRulesFor(options.document, options.includes)),
        source_(options.document, rules_, index_, options.files),
        docFile_(options.files) {}

  int Run() {
    heap_.Reset();
    const int code = Export();
    docFile_.Close();
    heap_.Reset();
    return code;
  }

  // The page of the index entry `entry` (from 1).
  const std::string& PageNameOf(int entry) const {
    return pageNames_[static_cast<std::size_t>(entry)];
  }

  // The index entry a button naming `name` opens, as FindTopic finds it (the
  // first of equal names in index order); 0 when there is none.
  int EntryOf(std::string_view name) const { return names_->EntryOf(name); }

 private:
  int Export() {
    if (!OpenDocument()) return kExportUnreadable;
    if (int err = dir_.Open(options_.directory)) {
      Fail(VisibleText(options_.directory), err);
      return kExportWriteFailed;
    }
    // MAIN first: its ".WINDOW:" lines set the look of every topic window.
    docFile_.Rewind();
    WindowSettings settings;
    if (int code = WriteSectionPage(kMainPageName, "MAIN", 0, settings, MainLook())) return code;
    const WindowSettings afterMain = settings;
    for (int entry = 1; entry <= index_.count(); ++entry) {
      settings = afterMain;
      if (!docFile_.Seek(index_.Position(entry))) {
        Unreadable("cannot be positioned at the topic " + Quoted(index_.Name(entry)));
        return kExportUnreadable;
      }
      if (int code = WriteSectionPage(TopicPageName(entry), index_.Name(entry),
                                      index_.Position(entry), settings, std::nullopt)) {
        return code;
      }
    }
    if (!WriteTopicList() || !WriteStyleSheet()) return kExportWriteFailed;
    return kExportWritten;
  }

  // The document and its index, as the reader opens them; false (and the
  // reason given) when the reader could not show it.
  bool OpenDocument() {
    platform::DosError error = docFile_.Open(options_.document);
    if (error != platform::DosError::kNone) {
      Unreadable(std::string(OpenFailureReason(error).line2));
      return false;
    }
    BuildTopicIndex(index_, docFile_, boxes_, heap_);
    for (const ExportBoxes::Message& m : boxes_.TakeMessages()) {
      const std::string said = "the reader shows " + Quoted(m.line1) + " " + Quoted(m.line2);
      if (m.fatal) {
        Unreadable(said);
        return false;
      }
      Report(SourcePlace{options_.document, 0, {}}, said);
    }
    names_.emplace(index_);
    pageNames_.resize(static_cast<std::size_t>(index_.count()) + 1);
    for (int i = 1; i <= index_.count(); ++i) {
      pageNames_[static_cast<std::size_t>(i)] = TopicPageName(i);
    }
    return true;
  }

  // The main window as the shell makes it: full screen, in the frame
  // characters the kit starts with, the program's title in its header.
  static WindowLook MainLook() {
    WindowLook look;
    look.frame = platform::kStartFrameChars;
    look.left = 1;
    look.top = 1;
    look.width = platform::kScreenColumns - 2;
    look.height = platform::kScreenRows - 2;
    look.frameAttr = shell::kMainFrame;
    look.headerAttr = shell::kMainHeader;
    look.attrs = DisplayAttrs{shell::kMainText, shell::kMainAlternate, shell::kMainSelected,
                              shell::kMainButton};
    look.header.assign(shell_text::kProgramTitle);
    return look;
  }

  // A topic window as OpenTextWindow makes it from the settings in force,
  // in the double-line frame characters the kit has from the first
  // "Please Wait..." box on.
  static WindowLook TopicLook(WindowSettings settings, std::string_view title) {
    FitWindowSettings(settings);
    WindowLook look;
    look.frame = platform::kDoubleFrameChars;
    look.left = settings.left;
    look.top = settings.top;
    look.width = settings.width;
    look.height = settings.height;
    look.frameAttr = settings.frameAttr;
    look.headerAttr = settings.headerAttr;
    look.attrs = TopicDisplayAttrs(settings);
    look.header = " " + std::string(title) + " ";
    return look;
  }

  // The pick window of the reader's topic lists.
  static WindowLook PickLook() {
    WindowLook look;
    look.frame = platform::kDoubleFrameChars;
    look.left = place::kPickLeft;
    look.top = place::kPickTop;
    look.width = place::kPickRight - place::kPickLeft - 1;
    look.height = place::kPickBottom - place::kPickTop - 1;
    look.frameAttr = place::kPickFrame;
    look.headerAttr = place::kPickHeaderAttr;
    look.attrs.normal = place::kPickItem;
    look.attrs.selected = place::kPickHighlight;
    look.header.assign(place::kPickHeader);
    return look;
  }

  // Reads the section from where the document file stands (`start`) and
  // writes its page as the lines come. `look` is the main window's, or none
  // for a topic window made from `settings` as they stand once the section
  // has been read. The page is begun in the look in force at the section's
  // first line; should a ".WINDOW:" line after it change the look, the
  // section is read once more for a page in the look it ends with. Gives
  // kExportWritten, or the exit code of the failure (its reason given).
  int WriteSectionPage(const std::string& name, std::string_view topic, std::int64_t start,
                       WindowSettings& settings, std::optional<WindowLook> look);

  // The topic list: every topic in index order, each row a link.
  bool WriteTopicList() {
    WindowLook look = PickLook();
    const int error = WritePage(kTopicListPageName, look, [&](PageFile& page) {
      AppendWindowTop(page.out, look, style_);
      for (int entry = 1; entry <= index_.count(); ++entry) {
        AppendPickRow(page.out, look, index_.Name(entry), entry);
        page.out += '\n';
        page.MaybeFlush();
      }
      AppendWindowBottom(page.out, look, static_cast<std::size_t>(index_.count()),
                         [&] { page.MaybeFlush(); });
    });
    if (error != 0) Fail(VisibleText(options_.directory + "/" + kTopicListPageName), error);
    return error == 0;
  }

  bool WriteStyleSheet() {
    PageFile page;
    int error = page.Begin(dir_, kStyleSheetName);
    if (error == 0) {
      page.out = StyleSheet(style_);
      error = page.Commit();
    }
    if (error != 0) Fail(VisibleText(options_.directory + "/" + kStyleSheetName), error);
    return error == 0;
  }

  // One row of a pick window: the item as its cells (no markup is read in
  // it), cut and filled to the window's width, the whole row a link to the
  // topic's page when there is one.
  static void AppendPickRow(std::string& out, const WindowLook& look, std::string_view item,
                            int entry) {
    const std::size_t width = static_cast<std::size_t>(look.width);
    Str255 cells(item.substr(0, std::min(item.size(), width)));
    PadToLength(cells, width);
    if (entry > 0) out.append("<a href=\"" + TopicPageName(entry) + "\">");
    AppendText(out, cells.view());
    if (entry > 0) out.append("</a>");
  }

  // The MENU: buttons' lists, each a small pick window below the topic's.
  void AppendMenus(std::string& out, const std::vector<MenuList>& menus) {
    for (const MenuList& menu : menus) {
      WindowLook look = PickLook();
      look.top = 2;  // a row below what stands above it
      look.height = 0;
      look.id = menu.id;
      AppendWindowTop(out, look, style_);
      for (const auto& [item, entry] : menu.items) {
        AppendPickRow(out, look, item.view(), entry);
        out += '\n';
      }
      AppendWindowBottom(out, look, menu.items.size());
    }
  }

  // Writes one page: its head, what `body` appends, its end. 0 or an errno.
  template <typename Body>
  int WritePage(const std::string& name, const WindowLook& look, Body&& body) {
    PageFile page;
    if (int error = page.Begin(dir_, name)) return error;
    AppendPageHead(page.out, Trimmed(look.header).view());
    body(page);
    page.out.append(kPageEnd);
    return page.Commit();
  }

  // The head of a section's page: titled by its window's header, which is
  // the topic's name for a topic window.
  void AppendPageHead(std::string& out, std::string_view topic,
                      const std::optional<WindowLook>& look) {
    AppendPageHead(out, look ? Trimmed(look->header).view() : Trimmed(topic).view());
  }

  void AppendPageHead(std::string& out, std::string_view title) {
    style_.attrs.set(shell::kMainText);
    style_.attrs.set(kNavigationAttr);
    out.append(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'self'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width\">\n<title>");
    AppendText(out, title);
    out.append("</title>\n<link rel=\"stylesheet\" href=\"");
    out.append(kStyleSheetName);
    out.append("\">\n</head>\n<body class=\"");
    AppendAttrClass(out, shell::kMainText);
    out.append("\">\n<nav class=\"");
    AppendAttrClass(out, kNavigationAttr);
    out.append("\"><a href=\"");
    out.append(kMainPageName);
    out.append("\">");
    AppendText(out, kMainLinkText);
    out.append("</a><a href=\"");
    out.append(kTopicListPageName);
    out.append("\">");
    AppendText(out, kListLinkText);
    out.append("</a></nav>\n");
  }

  // The warnings of one section and the loader's messages, at the lines they
  // are about, in line order.
  void ReportSection(std::int64_t start, std::string_view topic,
                     const std::vector<LineWarning>& warnings,
                     const std::vector<ExportBoxes::Message>& messages) {
    if (warnings.empty() && messages.empty()) return;
    std::set<std::size_t> lines;
    std::set<std::int64_t> positions;
    for (const LineWarning& w : warnings) lines.insert(w.line);
    for (const ExportBoxes::Message& m : messages) positions.insert(m.position);
    SectionSource::Places places = source_.Locate(start, topic, lines, positions);
    for (const ExportBoxes::Message& m : messages) {
      const SourcePlace& at = places.positions[m.position];
      Report(at, LoaderMessage(at, m));
    }
    for (const LineWarning& w : warnings) Report(places.lines[w.line], w.message);
  }

  // What a message of the loader means for the page. An include file it
  // could not open is named by its reason line (in restricted mode the
  // reason of the refusal) as the checker names it.
  std::string LoaderMessage(const SourcePlace& at, const ExportBoxes::Message& m) const {
    if (at.include.empty() || m.line1 != UpperCase(at.include).view()) {
      return "the reader shows " + Quoted(m.line1) + " " + Quoted(m.line2);
    }
    return "include file " + Quoted(m.line1) + " is not shown: " + m.line2;
  }

  // "file:line: warning: message", once for each place and message; the
  // names in it as written in the file, every control byte made visible.
  void Report(SourcePlace at, const std::string& cp437) {
    if (at.file.empty()) at.file = options_.document;
    if (!reported_.emplace(at.file, at.line, cp437).second) return;
    auto known = utf8Files_.find(at.file);
    if (known == utf8Files_.end()) {
      platform::TextFile file(options_.files);
      const bool utf8 = file.Open(at.file) == platform::DosError::kNone &&
                        file.encoding() == platform::TextEncoding::kUtf8;
      known = utf8Files_.emplace(at.file, utf8).first;
    }
    const bool utf8 = known->second;
    check::Diagnostic d{at.file, at.line, check::Severity::kWarning,
                        utf8 ? platform::Cp437LineToUtf8(cp437) : cp437};
    std::fprintf(err_, "%s\n", VisibleText(check::FormatDiagnostic(d)).c_str());
  }

  void Unreadable(const std::string& why) {
    std::fprintf(err_, "vexo: %s: cannot be read: %s\n", VisibleText(options_.document).c_str(),
                 VisibleText(why).c_str());
  }
  void Fail(const std::string& what, int error) {
    std::fprintf(err_, "vexo: %s: %s\n", what.c_str(), std::strerror(error));
  }

  static std::string Quoted(std::string_view s) {
    std::string out;
    AppendQuoted(out, s);
    return out;
  }

  friend class SectionPage;

  const ExportOptions& options_;
  std::FILE* err_;
  platform::Heap& heap_;
  IncludeRules rules_;
  ExportBoxes boxes_;
  TopicIndex index_;
  SectionSource source_;
  platform::TextFile docFile_;
  platform::OutputDirectory dir_;
  // Written by the rows' thread (section_rows.h): a cache line of its own.
  alignas(kCacheLine) SiteStyle style_;
  static_assert(sizeof(SiteStyle) == kCacheLine);
  std::optional<TopicNames> names_;     // of the index, once it is built
  std::vector<std::string> pageNames_;  // by index entry; [0] unused
  std::set<std::tuple<std::string, int, std::string>> reported_;
  std::map<std::string, bool> utf8Files_;  // whether a file reported about is read as UTF-8
};

// A section's lines written into its page as they are read. The window's
// look is settled at the first line: a main window's is given, a topic
// window's is made from the settings then in force. Should they change in
// a way that changes the look before the section ends, the page is stale:
// the rest of the section is only read, not written.
class SectionPage final : public StreamedLines, RowSink {
 public:
  SectionPage(SiteExport& site, PageFile& page, PageLinks& links, const WindowSettings& settings,
              std::string_view topic, const std::optional<WindowLook>& look)
      : StreamedLines(site.heap_),
        site_(site),
        page_(page),
        links_(links),
        settings_(settings),
        topic_(topic),
        given_(look),
        rows_(*this) {}

  // Ends the page; false when it is stale.
  bool Finish() {
    if (!started_) Start();
    rows_.Finish();
    if (!stale_ && !given_ && !SameSettings(Fitted(settings_), fitted_)) stale_ = true;
    if (stale_) return false;
    AppendWindowBottom(page_.out, window_, shownRows_, [&] { page_.MaybeFlush(); });
    site_.AppendMenus(page_.out, links_.menus);
    page_.out.append(kPageEnd);
    return true;
  }

 protected:
  void Pass(std::string_view shown) override {
    if (!started_) Start();
    if (!stale_ && !given_ && !SameSettings(settings_, seen_)) {
      // The look stays when the settings fit to the same window.
      seen_ = settings_;
      stale_ = !SameSettings(Fitted(settings_), fitted_);
    }
    // A stale page is not written: only the section is read on.
    if (!stale_) rows_.Add(shown);
  }

 private:
  // One line of the window, on the thread that writes the rows.
  void Row(std::string_view shown) override {
    if (shown.empty() || shown[0] != '.') {
      writer_->Append(page_.out, shown);
      page_.out += '\n';
      ++shownRows_;
      page_.MaybeFlush();
    }
    ++links_.line;
  }

  // The settings as the window opener fits them: what the look depends on.
  static WindowSettings Fitted(WindowSettings s) {
    FitWindowSettings(s);
    return s;
  }
  static bool SameSettings(const WindowSettings& a, const WindowSettings& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height &&
           a.textAttr == b.textAttr && a.frameAttr == b.frameAttr && a.headerAttr == b.headerAttr;
  }

  // Settles the look and writes the window's top, before any row.
  void Start() {
    started_ = true;
    seen_ = settings_;
    fitted_ = Fitted(settings_);
    window_ = given_ ? *given_ : SiteExport::TopicLook(settings_, topic_);
    AppendWindowTop(page_.out, window_, site_.style_);
    writer_.emplace(LineLook{window_.attrs, window_.width}, links_, site_.style_.attrs);
  }

  SiteExport& site_;
  PageFile& page_;
  PageLinks& links_;
  const WindowSettings& settings_;  // as the walk changes them
  std::string_view topic_;
  std::optional<WindowLook> given_;  // the main window's look, which no setting changes
  WindowLook window_;                // the look the page is written in
  WindowSettings fitted_;            // the settings it was made from, fitted
  WindowSettings seen_;              // the settings as they stood when last looked at
  bool started_ = false;
  bool stale_ = false;
  // Written by the rows' thread while the section is read: the page's text,
  // the links, the style's attributes, and these, each on cache lines apart
  // from what the reading side writes, so that neither waits on the other.
  alignas(kCacheLine) std::optional<LineWriter> writer_;
  std::size_t shownRows_ = 0;
  alignas(kCacheLine) SectionRows rows_;  // last: finished before the rest goes
};

int SiteExport::WriteSectionPage(const std::string& name, std::string_view topic,
                                 std::int64_t start, WindowSettings& settings,
                                 std::optional<WindowLook> look) {
  const WindowSettings atStart = settings;
  const SiteStyle styleAtStart = style_;
  while (true) {
    PageLinks links(*this);
    bool stale = false;
    int error = 0;
    {
      PageFile page;
      error = page.Begin(dir_, name);
      if (error == 0) {
        AppendPageHead(page.out, topic, look);
        SectionPage lines(*this, page, links, settings, topic, look);
        boxes_.Watch(&docFile_);
        ReadSection(docFile_, topic, settings, boxes_, heap_, rules_, lines);
        boxes_.Watch(nullptr);
        stale = !lines.Finish();
        // A page in a look the section does not end with is not kept.
        if (!stale) error = page.Commit();
      }
    }
    std::vector<ExportBoxes::Message> messages = boxes_.TakeMessages();
    if (stale && error == 0) {
      look = TopicLook(settings, topic);
      settings = atStart;
      style_ = styleAtStart;
      if (!docFile_.Seek(start)) {
        Unreadable("cannot be positioned at the topic " + Quoted(topic));
        return kExportUnreadable;
      }
      continue;
    }
    ReportSection(start, topic, links.warnings, messages);
    if (error == 0) return kExportWritten;
    Fail(VisibleText(options_.directory + "/" + name), error);
    return kExportWriteFailed;
  }
}

void PageLinks::TopicLink(const Button& b, std::string_view name, ButtonLink& link) {
  if (const int entry = site_.EntryOf(name)) {
    link.kind = ButtonLink::Kind::kLink;
    link.href.assign(site_.PageNameOf(entry));
    return;
  }
  std::string message = "button ";
  AppendQuoted(message, b.text());
  message += " opens the topic ";
  AppendQuoted(message, name);
  message += ", which is not in the topic index; the page shows its text";
  warnings.push_back({line, std::move(message)});
}

void PageLinks::LinkFor(const Button& b, ButtonLink& link) {
  if (b.isProgram) {
    // Never a link that runs anything: the command is only told.
    link.kind = ButtonLink::Kind::kTitled;
    link.title.assign(b.target());
  } else if (b.isIndex) {
    link.kind = ButtonLink::Kind::kLink;
    link.href.assign(kTopicListPageName);
  } else if (b.isMainWindow) {
    link.kind = ButtonLink::Kind::kLink;
    link.href.assign(kMainPageName);
  } else if (b.isMenu) {
    MenuList menu;
    menu.id = "m" + std::to_string(menus.size() + 1);
    for (int i = 1, n = MenuItemCount(b.target()); i <= n; ++i) {
      Str255 item = MenuItem(b.target(), i);
      const int entry = site_.EntryOf(item.view());
      if (entry == 0) {
        std::string message = "MENU: entry ";
        AppendQuoted(message, item.view());
        message += " is not a topic of this document; the list shows it as text";
        warnings.push_back({line, std::move(message)});
      }
      menu.items.emplace_back(item, entry);
    }
    link.kind = ButtonLink::Kind::kLink;
    link.href.assign("#" + menu.id);
    menus.push_back(std::move(menu));
  } else if (b.isTopicRef) {
    TopicLink(b, b.target(), link);  // with or without a sound before it
  } else if (!b.isPrint && !b.isHelp && !b.isExit && !b.isVexoMenu && !b.isSearch &&
             !b.isSearchAgain && !(b.sound != sound::kNone && !b.hasTarget())) {
    TopicLink(b, b.text(), link);  // a plain button names its topic
  }
}

}  // namespace

std::string TopicPageName(int entry) {
  // "t", four digits, ".html"; an entry is at most 512.
  std::string name = "t0000.html";
  for (int at = 4; at >= 1 && entry > 0; --at, entry /= 10) {
    name[static_cast<std::size_t>(at)] = static_cast<char>('0' + entry % 10);
  }
  return name;
}

int RunHtmlExport(const ExportOptions& options, std::FILE* err, platform::Heap& heap) {
  return SiteExport(options, err, heap).Run();
}

}  // namespace vexo::html
