// vexo --apropos: the lines it writes for a small library, its messages and
// exit codes, and the text it takes from the command line.

#include "tools/apropos/apropos.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools_fixture.h"

namespace vexo::test {
namespace {

using apropos::AproposOptions;
using apropos::RunApropos;

// Two documents and an include file to search. SetUp writes no Topics.Doc, because the list is
// what the tests vary. Run replaces out and err, so a test must check them before it runs again.
class AproposTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    // The text before the first .TOPIC line belongs to MAIN. The line ".TOPIC: Colours" contains
    // the word searched for but is not reported.
    Write("GUIDE.DOC",
          "Guide main\r\n"
          "the colour of MAIN\r\n"
          ".END: MAIN\r\n"
          ".TOPIC: Parts\r\n"
          "parts first\r\n"
          ".INCLUDE: PART.TXT\r\n"
          ".END: Parts\r\n"
          ".TOPIC: Colours\r\n"
          "no hit here\r\n"
          ".END: Colours\r\n");
    Write("part.txt", "included line\r\n.colour hidden\r\nthe included COLOUR\r\n");
    Write("BIRDS.DOC",
          ".TOPIC: MAIN\r\n"
          "Birds\r\n"
          ".END: MAIN\r\n"
          ".TOPIC: Robin\r\n"
          "a red colour on the breast\r\n"
          ".END: Robin\r\n");
  }
  // What --apropos writes on its two streams, and its exit code.
  int Run(const AproposOptions& options) {
    std::FILE* o = std::tmpfile();
    std::FILE* e = std::tmpfile();
    const int code = RunApropos(options, o, e);
    out = Drain(o);
    err = Drain(e);
    return code;
  }
  // Without documents, the search takes those listed in Topics.Doc.
  static AproposOptions Text(std::string text, std::vector<std::string> documents = {}) {
    AproposOptions options;
    options.text = std::move(text);
    options.documents = std::move(documents);
    return options;
  }
  std::string out, err;
};

TEST_F(AproposTest, LibraryOrderThenFileOrder) {
  Write("Topics.Doc", "User Guide/GUIDE.DOC\r\nField Guide/BIRDS.DOC\r\n");
  EXPECT_EQ(Run(Text("colour")), apropos::kFound);
  // An included hit comes where the include stands, with the included file's name and line number
  // but the topic and title of the including document.
  EXPECT_EQ(out,
            "GUIDE.DOC:2: MAIN (User Guide): the colour of MAIN\n"
            "part.txt:3: Parts (User Guide): the included COLOUR\n"
            "BIRDS.DOC:5: Robin (Field Guide): a red colour on the breast\n");
  EXPECT_EQ(err, "");
}

TEST_F(AproposTest, ExitCodesAsGrepGivesThem) {
  // The missing document decides the exit code, even though the text is found in another one.
  Write("Topics.Doc", "User Guide/GUIDE.DOC\r\nGone/GONE.DOC\r\nField Guide/BIRDS.DOC\r\n");
  // A document that cannot be read is reported; the others are searched.
  EXPECT_EQ(Run(Text("breast")), apropos::kTrouble);
  EXPECT_EQ(out, "BIRDS.DOC:5: Robin (Field Guide): a red colour on the breast\n");
  EXPECT_EQ(err, "vexo: GONE.DOC: File was not Found.\n");
  // Documents given by name replace the list, so the missing GONE.DOC no longer counts.
  EXPECT_EQ(Run(Text("nowhere", {"GUIDE.DOC", "BIRDS.DOC"})), apropos::kNotFound);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Run(Text("breast", {"BIRDS.DOC"})), apropos::kFound);
  EXPECT_EQ(out, "BIRDS.DOC:5: Robin (BIRDS.DOC): a red colour on the breast\n")
      << "a document given by name is named so";
  // Without a list, nothing to search.
  std::filesystem::remove(dir_ / "Topics.Doc");
  EXPECT_EQ(Run(Text("breast")), apropos::kTrouble);
  EXPECT_EQ(err, "vexo: Topics.Doc: File was not Found.\n");
}

TEST_F(AproposTest, InstalledLibraryWhenTheFolderHasNone) {
  std::filesystem::create_directory(dir_ / "share");
  std::filesystem::copy_file(dir_ / "BIRDS.DOC", dir_ / "share" / "BIRDS.DOC");
  Write("share/Topics.Doc", "Field Guide/BIRDS.DOC\r\n");
  AproposOptions options = Text("BREAST");
  // The first folder does not exist and is passed over.
  options.libraryFolders = {(dir_ / "nothing").string(), (dir_ / "share").string()};
  EXPECT_EQ(Run(options), apropos::kFound);
  // The full path tells the installed copy from the BIRDS.DOC in the current folder.
  EXPECT_EQ(out, (dir_ / "share" / "BIRDS.DOC").string() +
                     ":5: Robin (Field Guide): a red colour on the breast\n");
}

TEST_F(AproposTest, MoreDocumentsThanTheListOffers) {
  std::string list;
  // The same file 37 times, with one hit per listing, so the number of output lines is the number
  // of documents searched.
  for (int i = 0; i < 37; ++i) list += "Birds " + std::to_string(i) + "/BIRDS.DOC\r\n";
  Write("Topics.Doc", list);
  EXPECT_EQ(Run(Text("breast")), apropos::kTrouble);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 36);
  EXPECT_EQ(err, "vexo: Topics.Doc: more than 36 documents listed; the first 36 are searched\n");
}

TEST_F(AproposTest, DocumentTextReachesTheTerminalVisibly) {
  Write("ESC.DOC",
        "\x1B]52;c;evil\x07 colour\r\n"
        "caf\x82 colour\r\n"
        ".END: MAIN\r\n"
        ".TOPIC: T\x1B[2J\r\n"
        "colour\r\n"
        ".INCLUDE: MISSING\x1B.TXT\r\n");
  EXPECT_EQ(Run(Text("colour", {"ESC.DOC"})), apropos::kFound);
  EXPECT_EQ(out,
            "ESC.DOC:1: MAIN (ESC.DOC): ^[]52;c;evil^G colour\n"
            "ESC.DOC:5: T^[[2J (ESC.DOC): colour\n");
  // A missing include is reported but leaves the exit code at kFound, unlike a missing document.
  EXPECT_EQ(err, "vexo: ESC.DOC:6: include \"MISSING^[.TXT\": File was not Found.\n");
  EXPECT_EQ(Run(Text("caf\xC3\xA9", {"ESC.DOC"})), apropos::kFound);
  EXPECT_EQ(out, "ESC.DOC:2: MAIN (ESC.DOC): caf\xC3\xA9 colour\n") << "CP437 shown as UTF-8";
}

TEST_F(AproposTest, DocumentsReadInTheEncodingAsked) {
  Write("UTF8.DOC", "caf\xC3\xA9 au lait\r\n");
  // The byte 0x82 is é in CP437. Decoded from UTF-8, the file holds that same character; read as
  // CP437, its bytes 0xC3 and 0xA9 are two other characters and do not match.
  EXPECT_EQ(Run(Text("caf\x82", {"UTF8.DOC"})), apropos::kFound) << "decoded by default";
  AproposOptions cp437 = Text("caf\x82", {"UTF8.DOC"});
  cp437.files.encoding = platform::EncodingChoice::kCp437;
  EXPECT_EQ(Run(cp437), apropos::kNotFound) << "--encoding cp437 keeps the bytes";
}

TEST(AproposText, FromTheCommandLineToCodePage437) {
  struct Case {
    std::string argument;
    // No value means that the text has no CP437 form, which an empty string could not tell apart
    // from empty text.
    std::optional<std::string> cp437;
  };
  // The question mark after the face must come through as typed; a character without a CP437 form
  // fails the whole text instead of turning into a substitute.
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\x82"},      // UTF-8
      {"caf\x82", "caf\x82"},          // no UTF-8: the bytes as they are
      {"\xE2\x98\xBA?", "\x01?"},      // the PC's smiling face, and a question mark
      {"\xE2\x82\xAC", std::nullopt},  // the euro sign: no CP437 form
  };
  for (const Case& c : cases) EXPECT_EQ(apropos::TextInCp437(c.argument), c.cp437) << c.argument;
}

}  // namespace
}  // namespace vexo::test
