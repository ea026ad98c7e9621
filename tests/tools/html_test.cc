// The HTML export: each kind of line and button as a row of the page, the
// files of the site and their names, the look each window takes, the
// warnings, and what happens to the directory when something goes wrong.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/recording_boxes.h"
#include "document/section_loader.h"
#include "document/topic_index.h"
#include "platform/memory/heap.h"
#include "tools/html/site_export.h"
#include "tools_fixture.h"

namespace vexo::test {
namespace {

namespace fs = std::filesystem;

class HtmlTest : public ToolsTest {
 protected:
  // Runs the export of `doc` into `site`; its standard error in `err`.
  int Export(const std::string& doc, const std::string& site = "site",
             IncludePolicy policy = IncludePolicy::kAnywhere) {
    std::FILE* out = std::tmpfile();
    int code = html::RunHtmlExport({site, doc, policy, {}}, out, heap_);
    std::rewind(out);
    err.clear();
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) err.append(buffer, n);
    std::fclose(out);
    return code;
  }
  // The interior rows of the (first) window of a page.
  static std::vector<std::string> Rows(const std::string& page) {
    const std::string open = "<div class=\"rows\"><pre class=\"";
    std::size_t at = page.find(open);
    at = page.find(">\n", at) + 2;
    const std::size_t end = page.find("</pre>", at);
    std::vector<std::string> rows;
    for (std::size_t from = at; from < end;) {
      std::size_t nl = page.find('\n', from);
      rows.push_back(page.substr(from, nl - from));
      from = nl + 1;
    }
    return rows;
  }
  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  std::string Page(const std::string& name) { return Read(dir_ / "site" / name); }

  platform::Heap heap_{8u << 20};
  std::string err;
};

// The main window writes plain text in 0x1E (the window's own class, no
// span), code 1 in 0x1B, code 2 in 0x6F and every button in 0x0E.
TEST_F(HtmlTest, EveryKindOfLineAndButtonAsARow) {
  struct Case {
    std::string line;
    std::string row;
  };
  const std::string btn = "<span class=\"a0e\">";
  const Case cases[] = {
      {"a<b>&\"c' \x10\xB3\x7F\x1B\xFF.", "a&lt;b&gt;&amp;&quot;c&#39; ►│⌂←\u00A0."},
      {"<script>document.title='x'</script>",
       "&lt;script&gt;document.title=&#39;x&#39;&lt;/script&gt;"},
      {"~Setup~ and ~setup~", "<a href=\"t0002.html\">" + btn + "Setup</span></a> and " +
                                  "<a href=\"t0002.html\">" + btn + "setup</span></a>"},
      {"~Nowhere~", btn + "Nowhere</span>"},
      {"~BUTTON:Setup TEXT:Set up~", "<a href=\"t0002.html\">" + btn + "Set up</span></a>"},
      {"~BUTTON:Gone TEXT:Lost~", btn + "Lost</span>"},
      {"~PROGRAM:rm -rf \"/\" <x> TEXT:Run~",
       "<span class=\"cmd\" title=\"rm -rf &quot;/&quot; &lt;x&gt;\">" + btn + "Run</span></span>"},
      {"~MENU:Setup|Fonts|Gone| TEXT:Pick~", "<a href=\"#m1\">" + btn + "Pick</span></a>"},
      {"~@INDEX TEXT:All~ ~@MAINWINDOW TEXT:Home~", "<a href=\"topics.html\">" + btn +
                                                        "All</span></a> <a href=\"index.html\">" +
                                                        btn + "Home</span></a>"},
      // Buttons that stay text, side by side, are one run of button colour.
      {"~@SEARCH TEXT:S~~@SEARCHAGAIN TEXT:A~~@VEXOMENU TEXT:M~~@EXIT TEXT:E~~@PRINT "
       "TEXT:P~~@HELP TEXT:H~",
       btn + "SAMEPH</span>"},
      {"~SOUND:PIP Ring~ ~SOUND:UPSOUND BUTTON:Setup TEXT:Up~",
       btn + "Ring</span> <a href=\"t0002.html\">" + btn + "Up</span></a>"},
      {"a ~ lone", "a   lone"},
      {"empty ~~!", "empty !"},
      {"x\x01"
       "alt\x01y\x02sel\x02z",
       "x<span class=\"a1b\">alt</span>y<span "
       "class=\"a6f\">sel</span>z"},
      {"\x01~Setup~\x01", "<a href=\"t0002.html\">" + btn + "Setup</span></a>"},
      {"a\tb", "a   b"},
      {"~BUTTON:Setup TEXT:<b>\"q\"</b>~",
       "<a href=\"t0002.html\">" + btn + "&lt;b&gt;&quot;q&quot;&lt;/b&gt;</span></a>"},
      // Cut at the interior width, a button too; a line ending in another
      // attribute than the text's is filled to the width in it.
      {std::string(75, '-') + " ~Setup~ tail",
       std::string(75, '-') + " <a href=\"t0002.html\">" + btn + "Se</span></a>"},
      {"open\x01 alt", "open<span class=\"a1b\"> alt" + std::string(70, ' ') + "</span>"},
  };
  std::string doc = ".TOPIC: MAIN\n";
  for (const Case& c : cases) doc += c.line + "\n";
  doc += ".END: MAIN\n.TOPIC: Setup\nsetup\n.END: Setup\n.TOPIC: Fonts\nfonts\n.END: Fonts\n";
  Write("doc.doc", doc);
  ASSERT_EQ(Export("doc.doc"), html::kExportWritten) << err;
  std::vector<std::string> rows = Rows(Page("index.html"));
  ASSERT_GE(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(rows[i], cases[i].row) << "line " << i + 2 << ": " << cases[i].line;
  }
  // The MENU: button's list below the window: its topics as links, the one
  // that is missing as text.
  const std::string page = Page("index.html");
  EXPECT_TRUE(Contains(page, "id=\"m1\"")) << page;
  EXPECT_TRUE(Contains(page, "<a href=\"t0002.html\">Setup ")) << page;
  EXPECT_TRUE(Contains(page, "<a href=\"t0001.html\">Fonts ")) << page;
  EXPECT_TRUE(Contains(page, "\nGone ")) << page;
  // Each button whose topic is missing, at its line, as --check reports.
  EXPECT_EQ(err,
            "doc.doc:5: warning: button \"Nowhere\" opens the topic \"Nowhere\", which is not in "
            "the topic index; the page shows its text\n"
            "doc.doc:7: warning: button \"Lost\" opens the topic \"Gone\", which is not in the "
            "topic index; the page shows its text\n"
            "doc.doc:9: warning: MENU: entry \"Gone\" is not a topic of this document; the list "
            "shows it as text\n");
}

TEST_F(HtmlTest, OnePagePerTopicNamedByItsPlaceInTheIndex) {
  // In file order Zebra, "../../x" and a name with markup; in the index,
  // sorted by the names in upper case.
  Write("doc.doc",
        ".TOPIC: MAIN\n~@INDEX TEXT:All~\n.END: MAIN\n"
        ".TOPIC: Zebra\nz\n.END: Zebra\n"
        ".TOPIC: ../../x\nunreached\n.END: ../../x\n"
        ".TOPIC: <i>\"Apple\"&</i>\na\n.END: <i>\n");
  ASSERT_EQ(Export("doc.doc"), html::kExportWritten) << err;
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir_ / "site")) {
    files.push_back(e.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"index.html", "t0001.html", "t0002.html", "t0003.html",
                                             "topics.html", "vexo.css"}));
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  EXPECT_EQ(html::TopicPageName(7), "t0007.html");
  EXPECT_EQ(html::TopicPageName(512), "t0512.html");
  EXPECT_TRUE(Contains(Page("t0001.html"), "<title>../../x</title>"));
  EXPECT_TRUE(
      Contains(Page("t0002.html"), "<title>&lt;i&gt;&quot;Apple&quot;&amp;&lt;/i&gt;</title>"));
  EXPECT_TRUE(Contains(Page("t0003.html"), "<title>Zebra</title>"));
  // The topic list: every topic in index order, each a link.
  std::vector<std::string> rows = Rows(Page("topics.html"));
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], "<a href=\"t0001.html\">../../x" + std::string(51, ' ') + "</a>");
  EXPECT_EQ(rows[1], "<a href=\"t0002.html\">&lt;i&gt;&quot;Apple&quot;&amp;&lt;/i&gt;" +
                         std::string(43, ' ') + "</a>");
  EXPECT_EQ(rows[2], "<a href=\"t0003.html\">Zebra" + std::string(53, ' ') + "</a>");
  // Every page links back to the main window and to the list.
  for (const char* page : {"t0001.html", "t0003.html", "topics.html"}) {
    EXPECT_TRUE(Contains(Page(page), "<a href=\"index.html\">Main window</a>"));
    EXPECT_TRUE(Contains(Page(page), "<a href=\"topics.html\">Topic list</a>"));
  }
}

// The window classes of a page: "win", its position, its current-button
// attribute; then the frame row's and the text's attribute.
TEST_F(HtmlTest, WindowLinesTakeEffectInTheReadersOrder) {
  Write("doc.doc",
        ".TOPIC: MAIN\n.WINDOW: WHITE,RED,YELLOW,RED,CYAN,RED,10,5,40,10\nmain\n.END: MAIN\n"
        ".TOPIC: A Own\n.WINDOW: 0,7,4,7,1,7,20,10,70,20\nown look, a geometry too wide\n"
        ".END: A Own\n"
        ".TOPIC: B Plain\nno window line: MAIN's look, not the topic before\n.END: B Plain\n");
  ASSERT_EQ(Export("doc.doc"), html::kExportWritten) << err;
  // The main window keeps its own look.
  EXPECT_TRUE(Contains(Page("index.html"), "<div class=\"win s6f\">\n<pre class=\"a1b\">\n╒"));
  EXPECT_TRUE(Contains(Page("index.html"), "<div class=\"rows\"><pre class=\"a1e\">"));
  // Black on grey text: the current button is light grey on black; the
  // geometry does not fit and is the default 65 x 15 at (2, 2).
  const std::string own = Page("t0001.html");
  EXPECT_TRUE(Contains(own, "<div class=\"win x2 y2 s07\">\n<pre class=\"a74\">\n╔")) << own;
  EXPECT_TRUE(Contains(own, "<span class=\"a71\"> A Own </span>")) << own;
  EXPECT_TRUE(Contains(own, "<div class=\"rows\"><pre class=\"a70\">"));
  EXPECT_EQ(Rows(own).size(), 15u);
  const std::string plain = Page("t0002.html");
  EXPECT_TRUE(Contains(plain, "<div class=\"win x10 y5 s0f\">\n<pre class=\"a4e\">\n╔")) << plain;
  EXPECT_TRUE(Contains(plain, "<div class=\"rows\"><pre class=\"a4f\">"));
  EXPECT_EQ(Rows(plain).size(), 10u);
  // The top frame row holds the header centred over the 40 columns as the
  // kit places it on the screen (16 lines before it, 15 after).
  EXPECT_TRUE(
      Contains(plain, "╔════════════════<span class=\"a43\"> B Plain </span>═══════════════╗"))
      << plain;
  // The stylesheet has the colours of exactly the attributes in use.
  const std::string css = Page("vexo.css");
  EXPECT_TRUE(Contains(css, ".a4f{color:#FFFFFF;background:#AA0000}"));
  EXPECT_TRUE(Contains(css, ".a4e{color:#FFFF55;background:#AA0000}"));
  EXPECT_TRUE(Contains(css, ".s0f a:hover,.s0f a:focus"));
  EXPECT_FALSE(Contains(css, ".a5d{"));
}

// A ".WINDOW:" line among a topic's lines, or after them, still gives the
// window its look: the page is in the look the section ends with, and the
// stylesheet has no colours of a look no page kept.
TEST_F(HtmlTest, AWindowLineAfterTheTextGivesTheWholeWindowItsLook) {
  std::string doc = ".TOPIC: MAIN\n~Late~ ~Later~\n.END: MAIN\n.TOPIC: Late\n";
  for (int i = 0; i < 3000; ++i)
    doc += "row " + std::to_string(i) +
           " ~Later~ \x01"
           "alt\x01\n";
  doc += ".WINDOW: 5,13,4,13,5,13,4,3,30,8\nlast\n.END: Late\n.TOPIC: Later\nl\n";
  doc += ".WINDOW: 6,12,6,12,6,12\n.WINDOW: 14,10,14,10,14,10,10,5,40,10\n.END: Later\n";
  Write("doc.doc", doc);
  ASSERT_EQ(Export("doc.doc"), html::kExportWritten) << err;
  const std::string late = Page("t0001.html");
  EXPECT_TRUE(Contains(late, "<div class=\"win x4 y3 s05\">\n<pre class=\"ad4\">\n╔")) << late;
  EXPECT_TRUE(Contains(late, "<div class=\"rows\"><pre class=\"ad5\">"));
  std::vector<std::string> rows = Rows(late);
  ASSERT_EQ(rows.size(), 3001u);
  EXPECT_EQ(rows[2999],
            "row 2999 <a href=\"t0002.html\"><span class=\"a04\">Later</span></a> <span "
            "class=\"ad4\">alt</span>");
  EXPECT_EQ(rows[3000], "last");
  const std::string later = Page("t0002.html");
  EXPECT_TRUE(Contains(later, "<div class=\"win x10 y5 s0e\">\n<pre class=\"aae\">\n╔")) << later;
  EXPECT_EQ(Rows(later), (std::vector<std::string>{"l", "", "", "", "", "", "", "", "", ""}));
  // Only the looks the pages were written in have colours: none of the
  // default topic window's, in which both pages were begun.
  const std::string css = Page("vexo.css");
  EXPECT_TRUE(Contains(css, ".ad5{"));
  EXPECT_FALSE(Contains(css, ".a0b{")) << css;
}

// A section larger than the heap: the page holds what the reader loads of
// it, after the reader's message, and its buttons are links all the same.
TEST_F(HtmlTest, ASectionLargerThanTheHeapShowsWhatTheReaderLoads) {
  std::string doc = ".TOPIC: MAIN\n";
  for (int i = 0; i < 20000; ++i) doc += "~Topic~ line " + std::to_string(i) + "\n";
  doc += ".END: MAIN\n.TOPIC: Topic\nt\n.END: Topic\n";
  Write("doc.doc", doc);
  platform::Heap small(256u << 10);
  std::FILE* out = std::tmpfile();
  ASSERT_EQ(html::RunHtmlExport({"site", "doc.doc", IncludePolicy::kAnywhere, {}}, out, small),
            html::kExportWritten);
  std::fclose(out);
  // The lines LoadSection holds on the same heap, after the same index.
  platform::Heap same(256u << 10);
  RecordingBoxes boxes;
  platform::TextFile file;
  ASSERT_EQ(file.Open((dir_ / "doc.doc").string()), platform::DosError::kNone);
  TopicIndex index;
  BuildTopicIndex(index, file, boxes, same);
  file.Rewind();
  WindowSettings settings;
  SectionList list = LoadSection(file, "MAIN", settings, boxes, same);
  std::size_t loaded = 0;
  for (const TextLine* l = list.first; l != nullptr; l = l->next) ++loaded;
  ASSERT_GT(loaded, 100u);
  ASSERT_LT(loaded, 20000u);
  EXPECT_EQ(boxes.messages.back().line1, "Insufficient memory to load the whole topic.");
  const std::vector<std::string> rows = Rows(Page("index.html"));
  ASSERT_EQ(rows.size(), loaded);
  EXPECT_EQ(rows.back(), "<a href=\"t0001.html\"><span class=\"a0e\">Topic</span></a> line " +
                             std::to_string(loaded - 1));
}

TEST_F(HtmlTest, IncludesAreInPlaceAsTheReaderReadsThem) {
  Write("PART.TXT", "part one\n.END: Topic\n~Topic~ in the part\n");
  fs::create_directory(dir_ / "docs");
  Write("docs/doc.doc",
        ".TOPIC: MAIN\nbefore\n.INCLUDE: ../part.txt\nafter\n.INCLUDE: MISSING.TXT\n"
        "~Gone~\n.END: MAIN\n.TOPIC: Topic\nt\n.END: Topic\n");
  ASSERT_EQ(Export("docs/doc.doc"), html::kExportWritten) << err;
  std::vector<std::string> rows = Rows(Page("index.html"));
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0], "before");
  EXPECT_EQ(rows[1], "part one");
  EXPECT_EQ(rows[2], "<a href=\"t0001.html\"><span class=\"a0e\">Topic</span></a> in the part");
  EXPECT_EQ(rows[3], "after");
  EXPECT_EQ(err,
            "docs/doc.doc:5: warning: include file \"MISSING.TXT\" is not shown: File was not "
            "Found.\n"
            "docs/doc.doc:6: warning: button \"Gone\" opens the topic \"Gone\", which is not in "
            "the topic index; the page shows its text\n");

  // Restricted, the include that climbs out of the document's directory is
  // refused as the reader refuses it.
  ASSERT_EQ(Export("docs/doc.doc", "site", IncludePolicy::kInsideDocumentDir),
            html::kExportWritten);
  rows = Rows(Page("index.html"));
  EXPECT_EQ(rows[1], "after");
  EXPECT_TRUE(Contains(err,
                       "docs/doc.doc:3: warning: include file \"../PART.TXT\" is not shown: "
                       "Restricted mode: it lies outside the document's directory.\n"))
      << err;
}

TEST_F(HtmlTest, ABrokenButtonInAnIncludeIsReportedAtTheIncludesLine) {
  Write("PART.TXT", "one\n~Gone~\n");
  Write("doc.doc", ".TOPIC: MAIN\nm\n.END: MAIN\n.TOPIC: T\nx\ny\n.INCLUDE: part.txt\n.END: T\n");
  ASSERT_EQ(Export("doc.doc"), html::kExportWritten);
  EXPECT_EQ(err,
            "PART.TXT:2: warning: button \"Gone\" opens the topic \"Gone\", which is not in the "
            "topic index; the page shows its text\n");
}

TEST_F(HtmlTest, ASymbolicLinkInTheDirectoryIsReplacedNeverFollowed) {
  Write("doc.doc", ".TOPIC: MAIN\n~T~\n.END: MAIN\n.TOPIC: T\nt\n.END: T\n");
  Write("victim", "precious");
  fs::create_directory(dir_ / "site");
  fs::create_symlink(dir_ / "victim", dir_ / "site" / "index.html");
  fs::create_symlink(dir_ / "victim", dir_ / "site" / "t0001.html");
  ASSERT_EQ(Export("doc.doc"), html::kExportWritten) << err;
  EXPECT_EQ(Read(dir_ / "victim"), "precious");
  EXPECT_FALSE(fs::is_symlink(dir_ / "site" / "index.html"));
  EXPECT_FALSE(fs::is_symlink(dir_ / "site" / "t0001.html"));
  EXPECT_TRUE(Contains(Page("t0001.html"), "<title>T</title>"));
}

TEST_F(HtmlTest, WhatCannotBeWrittenOrReadEndsWithItsCodeAndReason) {
  Write("doc.doc", ".TOPIC: MAIN\n~T~\n.END: MAIN\n.TOPIC: T\nt\n.END: T\n");
  ASSERT_EQ(::mkfifo((dir_ / "fifo.doc").c_str(), 0600), 0);
  std::string many = ".TOPIC: MAIN\nm\n.END: MAIN\n";
  for (int i = 1; i <= 513; ++i) many += ".TOPIC: T" + std::to_string(i) + "\nx\n";
  Write("many.doc", many);
  Write("file", "not a directory");
  fs::create_directories(dir_ / "busy" / "t0001.html");
  struct Case {
    std::string doc, site;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {"missing.doc", "out", html::kExportUnreadable,
       "vexo: missing.doc: cannot be read: File was not Found.\n"},
      {"fifo.doc", "out", html::kExportUnreadable,
       "vexo: fifo.doc: cannot be read: File access denied.\n"},
      {"many.doc", "out", html::kExportUnreadable,
       "vexo: many.doc: cannot be read: the reader shows \"Too many topics/buttons found in "
       "program.\" \"Program over flow.\"\n"},
      {"doc.doc", "file", html::kExportWriteFailed, "vexo: file: Not a directory\n"},
      {"doc.doc", "file/sub", html::kExportWriteFailed, "vexo: file/sub: Not a directory\n"},
      {"doc.doc", "busy", html::kExportWriteFailed, "vexo: busy/t0001.html: Is a directory\n"},
      {"doc.doc", "new/deeper", html::kExportWritten, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Export(c.doc, c.site), c.code) << c.doc << " " << c.site;
    EXPECT_EQ(err, c.err) << c.doc << " " << c.site;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out"));  // nothing is made for a document that cannot be read
  EXPECT_TRUE(fs::exists(dir_ / "new" / "deeper" / "index.html"));
  // The failed page left no temporary file behind.
  for (const auto& e : fs::directory_iterator(dir_ / "busy")) {
    EXPECT_TRUE(e.path().filename() == "index.html" || e.path().filename() == "t0001.html")
        << e.path();
  }
}

// A page that fails in the middle (here: the file size limit) is withdrawn;
// the page of the run before stays as it was.
TEST_F(HtmlTest, APageThatCannotBeWrittenWholeIsNotWrittenAtAll) {
  std::string doc = ".TOPIC: MAIN\n";
  for (int i = 0; i < 5000; ++i) doc += "a line of the main topic, long enough to fill pages\n";
  doc += ".END: MAIN\n";
  Write("doc.doc", doc);
  fs::create_directory(dir_ / "site");
  Write("site/index.html", "the page of the run before");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit {
      64 * 1024, 64 * 1024
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    std::FILE* sink = std::fopen("/dev/null", "w");
    ::_exit(html::RunHtmlExport({"site", "doc.doc", IncludePolicy::kAnywhere, {}}, sink, heap_));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), html::kExportWriteFailed);
  EXPECT_EQ(Page("index.html"), "the page of the run before");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_ / "site")) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"index.html"});
}

}  // namespace
}  // namespace vexo::test
