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

TEST_F(IncludeTest, RestrictedDocumentsIncludeOnlyFromTheirOwnDirectory) {
  Write("docs/note.txt", "docs note");
  Write("docs/sub/deep.txt", "deep");
  Write("cwd/only.txt", "cwd only");
  Write("shared/part.txt", "shared part");
  fs::create_symlink(dir_ / "shared/part.txt", dir_ / "docs/link.txt");
  struct Case {
    std::string include;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"note.txt", true},
      {"sub/deep.txt", true},
      {"sub/../note.txt", false},
      {"../shared/part.txt", false},
      {(dir_ / "shared/part.txt").string(), false},
      {"link.txt", false},  // a link that leads out
      {"only.txt", false},  // no falling back to the current directory
  };
  for (const Case& c : cases) {
    boxes_.messages.clear();
    Lines lines =
        Load("docs/doc.doc", ".INCLUDE: " + c.include + "\n", IncludePolicy::kInsideDocumentDir);
    EXPECT_EQ(lines.size(), c.allowed ? 1u : 0u) << c.include;
    EXPECT_EQ(includeFailed_, !c.allowed) << c.include;
    if (c.allowed) continue;
    std::string name = UpperCase(c.include).str();
    Message want = c.include == "only.txt" ? Message{false, name, "File was not Found."}
                                           : Message{false, name, "File access denied."};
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

// Kernel files report size 0 and would give bytes for ever, or block; a pipe
// or a directory is no file to include. None of them stalls the load.
TEST_F(IncludeTest, OnlyTheBytesOfAPlainFileAreIncluded) {
  ASSERT_EQ(::mkfifo((dir_ / "docs/pipe").c_str(), 0600), 0);
  struct Case {
    std::string include;
    Lines want;
    std::vector<Message> messages;
  };
  const std::vector<Case> cases = {
      {"/proc/self/pagemap", {"a", "b"}, {}},
      {"/proc/self/status", {"a", "b"}, {}},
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
