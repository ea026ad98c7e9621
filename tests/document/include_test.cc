// Where include files are found, what a restricted document may include, and
// the include files that must not stall or overfill a load.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "doc_fixture.h"
#include "document/document_format.h"
#include "document/include_names.h"
#include "document/section_loader.h"
#include "support/strings.h"

namespace vexo {
namespace {

namespace fs = std::filesystem;
using Message = RecordingBoxes::Message;
using Lines = std::vector<std::string>;
using platform::DosError;

class IncludeTest : public test::DocumentTest {
 protected:
  void SetUp() override {
    test::DocumentTest::SetUp();
    home_ = fs::current_path();
    fs::create_directories(dir_ / "cwd");
    fs::create_directories(dir_ / "docs" / "sub");
    fs::create_directories(dir_ / "shared");
    fs::current_path(dir_ / "cwd");
  }
  void TearDown() override {
    fs::current_path(home_);
    test::DocumentTest::TearDown();
  }

  // Loads MAIN of the document `docName` (relative to the temporary
  // directory), holding `content`, with the include rules of that document.
  // includeFailed_ tells whether the last include tried failed to open.
  Lines Load(const std::string& docName, const std::string& content,
             IncludePolicy policy = IncludePolicy::kAnywhere) {
    std::string doc = Write(docName, content);
    platform::TextFile file;
    EXPECT_EQ(file.Open(doc), DosError::kNone);
    IncludeRules rules = IncludeRulesFor(doc, policy);
    LoadedSection list = LoadSection(file, "MAIN", settings_, boxes_, heap_, rules);
    includeFailed_ = list.includeFailed;
    Lines lines;
    for (const TextLine* l = list.first; l != nullptr; l = l->next) {
      lines.push_back(DetabLine(l->text()).str());
    }
    FreeLineList(list.first, heap_);
    return lines;
  }

  fs::path home_;
  bool includeFailed_ = false;
  platform::Heap heap_{1 << 20};
  WindowSettings settings_;
};

TEST_F(IncludeTest, NamesAreFoundFromTheDocumentThenTheCurrentDirectory) {
  Write("docs/note.txt", "docs note");
  Write("cwd/note.txt", "cwd note");
  Write("cwd/only.txt", "cwd only");
  Write("docs/sub/deep.txt", "deep");
  Write("shared/part.txt", "shared part");
  struct Case {
    std::string include;
    Lines want;
  };
  const std::vector<Case> cases = {
      {"note.txt", {"docs note"}},  // the document's own, not the current directory's
      {"only.txt", {"cwd only"}},   // not beside the document: the current directory
      {"SUB\\DEEP.TXT", {"deep"}},  // DOS separators and any case
      {"../shared/part.txt", {"shared part"}},
      {(dir_ / "shared/part.txt").string(), {"shared part"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load("docs/doc.doc", "a\n.INCLUDE: " + c.include + "\nb\n"),
              (Lines{"a", c.want[0], "b"}))
        << c.include;
  }
  EXPECT_TRUE(boxes_.messages.empty());
  EXPECT_FALSE(includeFailed_);
}

// A refused include's box says why: the name leads out of the document's
// directory, or a link does.
TEST_F(IncludeTest, RestrictedDocumentsIncludeOnlyFromTheirOwnDirectory) {
  Write("docs/note.txt", "docs note");
  Write("docs/sub/deep.txt", "deep");
  Write("cwd/only.txt", "cwd only");
  Write("shared/part.txt", "shared part");
  Write("note.txt", "outside note");
  fs::create_symlink(dir_ / "shared/part.txt", dir_ / "docs/link.txt");
  fs::create_symlink(dir_ / "shared", dir_ / "docs/out");  // out/.. is the temporary directory
  const std::string outside = "Restricted mode: it lies outside the document's directory.";
  const std::string link = "Restricted mode: it is a link that leads out of the directory.";
  struct Case {
    std::string include;
    std::string reason;  // empty: allowed
  };
  const std::vector<Case> cases = {
      {"note.txt", ""},
      {"sub/deep.txt", ""},
      {"sub/../note.txt", ""},  // stays inside
      {"./sub//deep.txt", ""},
      {"sub/../../note.txt", outside},
      {"../shared/part.txt", outside},
      {(dir_ / "shared/part.txt").string(), outside},
      {"link.txt", link},
      {"out/part.txt", link},
      {"out/../note.txt", link},            // inside by its names, but the link's ".." leads out
      {"only.txt", "File was not Found."},  // no falling back to the current directory
  };
  for (const Case& c : cases) {
    boxes_.messages.clear();
    Lines lines =
        Load("docs/doc.doc", ".INCLUDE: " + c.include + "\n", IncludePolicy::kInsideDocumentDir);
    EXPECT_EQ(lines.size(), c.reason.empty() ? 1u : 0u) << c.include;
    if (!lines.empty()) { EXPECT_NE(lines[0], "outside note") << c.include; }
    EXPECT_EQ(includeFailed_, !c.reason.empty()) << c.include;
    if (c.reason.empty()) continue;
    const Message want{false, UpperCase(c.include).str(), c.reason};
    EXPECT_EQ(boxes_.messages, std::vector<Message>{want}) << c.include;
  }
}

TEST_F(IncludeTest, ResolvingGivesTheCandidatesInOrder) {
  struct Case {
    std::string dir;
    std::string name;
    IncludePolicy policy;
    IncludeTarget want;
  };
  const std::vector<Case> cases = {
      {"docs", "a.txt", IncludePolicy::kAnywhere, {"docs/a.txt", "a.txt", DosError::kNone}},
      {".", "a.txt", IncludePolicy::kAnywhere, {"a.txt", "", DosError::kNone}},
      {"docs", "/etc/x", IncludePolicy::kAnywhere, {"/etc/x", "", DosError::kNone}},
      {"docs", "..\\x", IncludePolicy::kAnywhere, {"docs/../x", "../x", DosError::kNone}},
      {"docs", "a.txt", IncludePolicy::kInsideDocumentDir, {"docs/a.txt", "", DosError::kNone}},
      {"docs", "/etc/x", IncludePolicy::kInsideDocumentDir, {"", "", DosError::kAccessDenied}},
      {"docs", "a/../../x", IncludePolicy::kInsideDocumentDir, {"", "", DosError::kAccessDenied}},
      {"docs", "a/../x", IncludePolicy::kInsideDocumentDir, {"docs/a/../x", "", DosError::kNone}},
      {"docs", "", IncludePolicy::kInsideDocumentDir, {"", "", DosError::kAccessDenied}},
  };
  for (const Case& c : cases) {
    IncludeTarget got = ResolveIncludeName(c.dir, c.name, c.policy);
    EXPECT_EQ(got.primary, c.want.primary) << c.name;
    EXPECT_EQ(got.fallback, c.want.fallback) << c.name;
    EXPECT_EQ(got.error, c.want.error) << c.name;
  }
}

// Each include that is tried sets or clears the failure flag: after a failed
// one, a later one that opens clears it again.
TEST_F(IncludeTest, TheFailureFlagTellsOfTheLastIncludeTried) {
  Write("docs/good.txt", "good");
  struct Case {
    std::string content;
    bool failed;
  };
  const std::vector<Case> cases = {
      {".INCLUDE: missing.txt\n.INCLUDE: good.txt\n", false},
      {".INCLUDE: good.txt\n.INCLUDE: missing.txt\n", true},
  };
  for (const Case& c : cases) {
    Lines lines = Load("docs/doc.doc", c.content);
    EXPECT_EQ(lines, Lines{"good"});
    EXPECT_EQ(includeFailed_, c.failed) << c.content;
  }
}

// Kernel files report size 0 and would give bytes for ever, or block: the box
// says they cannot be included. A pipe or a directory is no file to include.
// None of them stalls the load; an empty file inserts nothing, silently.
TEST_F(IncludeTest, OnlyTheBytesOfAPlainFileAreIncluded) {
  ASSERT_EQ(::mkfifo((dir_ / "docs/pipe").c_str(), 0600), 0);
  Write("docs/empty.txt", "");
  const std::string kernel = "A kernel file cannot be included: copy it to a file.";
  struct Case {
    std::string include;
    Lines want;
    std::vector<Message> messages;
  };
  const std::vector<Case> cases = {
      {"/proc/self/pagemap",
       {"a", "b"},
       {{false, "Include file \"/PROC/SELF/PAGEMAP\" reports a size of 0.", kernel}}},
      {"/proc/self/status",
       {"a", "b"},
       {{false, "Include file \"/PROC/SELF/STATUS\" reports a size of 0.", kernel}}},
      {"empty.txt", {"a", "b"}, {}},
      {"pipe", {"a", "b"}, {{false, "PIPE", "File access denied."}}},
      {"sub", {"a", "b"}, {{false, "SUB", "File access denied."}}},
  };
  for (const Case& c : cases) {
    boxes_.messages.clear();
    EXPECT_EQ(Load("docs/doc.doc", "a\n.INCLUDE: " + c.include + "\nb\n"), c.want) << c.include;
    EXPECT_EQ(boxes_.messages, c.messages) << c.include;
  }
}

// A file that grows after it was opened is read only up to the size the
// memory test weighed.
TEST_F(IncludeTest, AFileIsReadUpToItsSizeWhenOpened) {
  std::string part = Write("docs/part.txt", "one\ntwo\n");
  platform::TextFile file;
  ASSERT_EQ(file.Open(part), DosError::kNone);
  EXPECT_EQ(file.Size(), 8);
  { std::ofstream(part, std::ios::app) << "three\n"; }
  Str255 line;
  Lines lines;
  while (file.ReadLine(line)) lines.push_back(line.str());
  EXPECT_EQ(lines, (Lines{"one", "two"}));
}

}  // namespace
}  // namespace vexo
