// The status window and export inside the real program on the headless
// console: what the user sees, the bytes written, and the boxes of failures
// after which the program goes on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/screen_text.h"
#include "shell/shell_fixture.h"
#include "support/version.h"

namespace vexo {
namespace {

using platform::FunctionKey;
using platform::ShiftState;
using test::RectAttrs;
using test::RectText;
using test::RowBytes;
namespace keys = platform::keys;

const ShiftState kShift{ShiftState::kLeftShift};

// MAIN holds the export fixture: tabs at columns 3, 4 and 5, code 1 around
// alternate-colour text, two different buttons on one line, a lone tilde,
// directive lines and an empty line.
const std::string kDocument =
    "ab\tc\r\n"
    "abc\td\r\n"
    "abcd\te\r\n"
    "\x01"
    "Alt text\x01 then ~F1~ here\r\n"
    "~BUTTON:Other TEXT:First one~ and ~@PRINT TEXT:Second one~ end\r\n"
    "a lone ~ tilde\r\n"
    ".WINDOW: 1,2,3,4,5,6\r\n"
    "\r\n"
    "~SOUND:PIP Beep~ ~Other~ ~~\r\n"
    ".END: MAIN\r\n"
    ".TOPIC: Other\r\n"
    "Other text.\r\n"
    ".END: Other\r\n";

const std::string kExportedLines =
    "ab  c\r\n"
    "abc d\r\n"
    "abcd    e\r\n"
    "Alt text then F1 here\r\n"
    "First one and Second one end\r\n"
    "a lone ~ tilde\r\n"
    "\r\n"
    "Beep Other \r\n";

class OutputTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Write("DOC.DOC", kDocument);
    console_.OnEvent([this](const platform::TextScreen& shown) {
      seen_.push_back(shown);
      heapFree_.push_back(heap_ != nullptr ? heap_->TotalFree() : 0);
      largest_.push_back(heap_ != nullptr ? heap_->LargestFree() : 0);
    });
  }
  void PushF(int n, ShiftState mods = {}) { console_.PushKey(FunctionKey(n, mods)); }
  void PushLine(const std::string& text) {
    console_.PushText(text);
    console_.PushKey(keys::kEnter);
  }
  int RunDocument() { return MakeShell().Run("DOC.DOC"); }

  // The message box's two lines on the screen seen at key `i`.
  std::string BoxLine(std::size_t i, int line) const {
    std::string row = RowBytes(seen_.at(i), line == 1 ? 4 : 6, 3, 64);
    const std::size_t first = row.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return row.substr(first, row.find_last_not_of(' ') - first + 1);
  }
  // A row of the status window's interior from column 2, where the rows are
  // written, without its trailing blanks.
  std::string StatusRow(std::size_t i, int row) const {
    std::string text = RowBytes(seen_.at(i), 2 + row, 40, 75);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  long Figure(std::size_t i, int row) const {
    const std::string text = StatusRow(i, row);
    return std::stol(text.substr(text.find(": ") + 2));
  }

  std::vector<platform::TextScreen> seen_;
  std::vector<std::size_t> heapFree_, largest_;
};

TEST_F(OutputTest, StatusWindowRowsFromTheHeapAndTheWindowCount) {
  PushF(4);                      // seen[0]: F4
  console_.PushKey(keys::kEsc);  // seen[1]: the status window over the main window
  console_.PushKey(keys::kRight);
  console_.PushKey(keys::kEnter);  // "First one": opens Other
  PushF(4);
  console_.PushKey(keys::kEsc);  // seen[5]: the status window, now with two windows
  PushF(10);
  ASSERT_EQ(RunDocument(), 0);
  ASSERT_EQ(seen_.size(), 7u);

  const platform::TextScreen& s = seen_[1];
  EXPECT_EQ(RectText(s, 38, 2, 76, 2), "╔════════════ Vexo Status ════════════╗\n");
  EXPECT_EQ(RectText(s, 38, 20, 76, 20), "╚═════════════════════════════════════╝\n");
  EXPECT_EQ(s.at(38, 2).attr, 0x51);
  EXPECT_EQ(s.at(46, 2).attr, 0x51);
  EXPECT_EQ(s.at(51, 2).attr, 0x5F);  // the header
  EXPECT_EQ(s.at(40, 4).attr, 0x5E);
  EXPECT_EQ(s.at(40, 11).attr, 0x51);  // the rule
  EXPECT_EQ(s.at(45, 17).attr, 0x5F);  // date and time

  const long start = static_cast<long>(shell_->startHeapFree());
  EXPECT_EQ(Figure(1, 2), start);
  EXPECT_EQ(Figure(1, 3) + Figure(1, 4), Figure(1, 2));
  EXPECT_EQ(Figure(1, 4), static_cast<long>(heapFree_[1]));
  // Nothing was freed since the heap was reset: one free block, no fragments.
  EXPECT_EQ(largest_[1], heapFree_[1]);
  EXPECT_EQ(StatusRow(1, 5), "% Heap Fragmented........: 0.00 %");
  EXPECT_EQ(StatusRow(1, 9), std::string(35, '\xC4'));
  EXPECT_EQ(StatusRow(1, 10), "Word Match Sim Index.....: 1.50000");
  EXPECT_EQ(StatusRow(1, 11), "Number Of Windows Open...: 1");
  EXPECT_EQ(StatusRow(1, 12), "Program Version..........: " + std::string(kSuiteVersion));
  EXPECT_EQ(StatusRow(1, 15), "  Date: 01/01/80   Time: 00:00 am");
  EXPECT_EQ(StatusRow(1, 17), "     Press any key to continue");

  EXPECT_EQ(StatusRow(5, 11), "Number Of Windows Open...: 2");
  EXPECT_LT(Figure(5, 4), Figure(1, 4));  // the second window took memory
  // Once the key came, the window beneath shows again where the status window was.
  EXPECT_EQ(RowBytes(seen_[6], 4, 38, 76), RowBytes(seen_[4], 4, 38, 76));
  // The pointer waits at column 10, row 10 afterwards.
  EXPECT_EQ(machine_.MouseCol(), 10);
  EXPECT_EQ(machine_.MouseRow(), 10);
}

// A heap of gigabytes has figures of ten digits, one more than the room after
// the labels: every leader gives up a dot, and the figures show whole.
TEST_F(OutputTest, StatusWindowShowsTheFiguresOfALargeHeapWhole) {
  PushF(4);
  console_.PushKey(keys::kEsc);
  PushF(10);
  ASSERT_EQ(MakeShell(std::size_t{3} << 30).Run("DOC.DOC"), 0);
  ASSERT_GE(seen_.size(), 2u);
  const std::string total = std::to_string(shell_->startHeapFree());
  ASSERT_EQ(total.size(), 10u);
  EXPECT_EQ(StatusRow(1, 2), "Total Memory Available..: " + total);
  EXPECT_EQ(Figure(1, 3) + Figure(1, 4), Figure(1, 2));
  EXPECT_EQ(StatusRow(1, 5), "% Heap Fragmented.......: 0.00 %");
  EXPECT_EQ(StatusRow(1, 12), std::string("Program Version.........: ") + kSuiteVersion);
  for (int row : {2, 3, 4, 5, 6, 7, 10, 11, 12})
    EXPECT_EQ(StatusRow(1, row).find(": "), 24u) << row;
}

TEST_F(OutputTest, DiskExportWritesTheWholeSectionByteForByte) {
  Write("old.txt", std::string(5000, 'x'));  // overwritten, not appended to
  PushF(4, kShift);
  PushLine("old.txt");
  PushF(4, kShift);
  console_.PushKey(keys::kEsc);  // cancelled: nothing
  PushF(4, kShift);
  PushLine("");  // empty: nothing
  PushF(10);
  ASSERT_EQ(RunDocument(), 0);
  EXPECT_EQ(ReadFile("old.txt"), "\r\n" + kExportedLines);
  EXPECT_NE(RowBytes(seen_[1], 4, 1, 80).find(" Enter File Name: "), std::string::npos);
}

// A document written in UTF-8 is read as CP437 and exported in UTF-8 again:
// the characters come back as they were typed, the line ends are CR LF.
TEST_F(OutputTest, AUtf8DocumentIsExportedInUtf8) {
  Write("UTF.DOC", "Gr\xC3\xBC\xC3\x9F \xE2\x96\x88 ~\xC3\xA9t\xC3\xA9~\tx\r\n.END: MAIN\r\n");
  PushF(4, kShift);
  PushLine("utf.txt");
  // A name typed with letters beyond ASCII ("grüß.txt", CP437 in the prompt)
  // names the file in UTF-8, as the user saw it.
  PushF(4, kShift);
  PushLine("gr\x81\xE1.txt");
  PushF(10);
  ASSERT_EQ(MakeShell().Run("UTF.DOC"), 0);
  const std::string utf8Export = "\r\nGr\xC3\xBC\xC3\x9F \xE2\x96\x88 \xC3\xA9t\xC3\xA9    x\r\n";
  EXPECT_EQ(ReadFile("utf.txt"), utf8Export);
  EXPECT_EQ(ReadFile("gr\xC3\xBC\xC3\x9F.txt"), utf8Export);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "gr\x81\xE1.txt"));
}

TEST_F(OutputTest, FailedExportsShowTheNameAndReasonAndTheProgramGoesOn) {
  PushF(4, kShift);
  PushLine("/dev/full");
  console_.PushKey(keys::kEnter);  // seen[11]: the box
  PushF(4, kShift);
  PushLine("no/such/folder/x.txt");
  console_.PushKey(keys::kEnter);  // seen[34]: the box
  PushF(4);
  console_.PushKey(keys::kEsc);  // seen[36]: the status window: still running
  PushF(10);
  ASSERT_EQ(RunDocument(), 0);
  ASSERT_EQ(seen_.size(), 38u);
  EXPECT_EQ(BoxLine(11, 1), "/dev/full");
  EXPECT_EQ(BoxLine(11, 2), "Export failed: No space left on device");
  EXPECT_EQ(BoxLine(34, 1), "no/such/folder/x.txt");
  EXPECT_EQ(BoxLine(34, 2), "Export failed: No such file or directory");
  EXPECT_EQ(StatusRow(36, 11), "Number Of Windows Open...: 1");
}

// A spooler of shell scripts on PATH: lpstat answers as told, lp keeps the job
// and its arguments.
class SpoolerTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    ::setenv("PATH", (dir_.string() + "/bin:" + oldPath_).c_str(), 1);
    for (const char* name : {"LPDEST", "PRINTER"}) {
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
      ::unsetenv(name);
    }
    std::filesystem::create_directory(dir_ / "bin");
  }
  void TearDown() override {
    ::setenv("PATH", oldPath_.c_str(), 1);
    for (auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    OutputTest::TearDown();
  }
  void Script(const std::string& name, const std::string& body) {
    Write("bin/" + name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(dir_ / "bin" / name, std::filesystem::perms::owner_all);
  }
  void Spooler(const std::string& accepting, const std::string& lpBody) {
    Script("lpstat",
           "case \"$1\" in\n"
           "  -r) echo 'scheduler is running' ;;\n"
           "  -d) echo 'system default destination: fake' ;;\n"
           "  -a) echo \"$2 " +
               accepting +
               " requests since Thu Dec 24 2026\" ;;\n"
               "esac\n");
    Script("lp", lpBody);
  }

  std::string oldPath_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(SpoolerTest, PrinterExportIsOneRawJobOnLpsInput) {
  Spooler("accepting", "printf '%s\\n' \"$@\" > args\ncat > job.prn\n");
  PushF(5, kShift);
  PushF(10);
  ASSERT_EQ(RunDocument(), 0);
  EXPECT_EQ(ReadFile("job.prn"), "\r\n" + kExportedLines + "\f\r\n");
  EXPECT_EQ(ReadFile("args"), "-s\n-o\nraw\n-d\nfake\n");
}

TEST_F(SpoolerTest, EachConditionGivesItsMessageAndNothingIsPrinted) {
  struct Case {
    std::string lpstat;  // empty: no lpstat and no lp at all
    std::string line1, line2;
  };
  const std::vector<Case> cases = {
      {"", "Printer Error Condition:", "Printer is NOT turned On"},
      {"echo 'scheduler is not running'", "Printer Error Condition:", "Printer is NOT turned On"},
      {"case \"$1\" in -r) echo 'scheduler is running' ;; -d) echo 'no system default destination' "
       ";; esac",
       "Printer Error Condition:", "Printer is NOT turned On"},
      {"case \"$1\" in -r) echo 'scheduler is running' ;; -d) echo 'system default destination: q' "
       ";;"
       " -a) echo 'q not accepting requests since Thu' ;; esac",
       "Printer Error Condition:", "Printer is NOT Selected"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_ / "bin");
    std::filesystem::create_directory(dir_ / "bin");
    if (!c.lpstat.empty()) {
      Script("lpstat", c.lpstat + "\n");
      Script("lp", "cat > job.prn\n");
    }
    // Without our scripts the system's own lp must not be found either.
    if (c.lpstat.empty()) ::setenv("PATH", (dir_ / "bin").c_str(), 1);
    seen_.clear();
    PushF(5, kShift);
    console_.PushKey(keys::kEnter);  // dismisses the box
    PushF(10);
    ASSERT_EQ(RunDocument(), 0);
    ::setenv("PATH", (dir_.string() + "/bin:" + oldPath_).c_str(), 1);
    ASSERT_EQ(seen_.size(), 3u);
    EXPECT_EQ(BoxLine(1, 1), c.line1) << c.lpstat;
    EXPECT_EQ(BoxLine(1, 2), c.line2) << c.lpstat;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "job.prn"));
  }
}

TEST_F(SpoolerTest, ARefusedJobShowsTheSpoolersWords) {
  Spooler("accepting",
          "cat > /dev/null\necho 'lp: Unable to print: the disk is on fire' >&2\nexit 1\n");
  PushF(5, kShift);
  console_.PushKey(keys::kEnter);
  PushF(10);
  ASSERT_EQ(RunDocument(), 0);
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(BoxLine(1, 1), "printer fake");
  EXPECT_EQ(BoxLine(1, 2), "lp: Unable to print: the disk is on fire");
}

}  // namespace
}  // namespace vexo
