// Printing in the real program on the headless console: the "Printing..."
// box of a job that takes its time, Esc withdrawing it, and the printer's
// box naming the destination and its reason with every control character
// made visible.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/box_text.h"
#include "common/screen_text.h"
#include "platform/headless/headless_console.h"
#include "platform/printer/printer.h"
#include "shell/shell_fixture.h"

namespace vexo {
namespace {

using platform::FunctionKey;
using platform::ShiftState;
using test::RowBytes;
namespace keys = platform::keys;

const ShiftState kShift{ShiftState::kLeftShift};

class PrintingTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Write("DOC.DOC", "To the printer\r\n.END: MAIN\r\n");
    console_.OnEvent([this](const platform::TextScreen& shown) { seen_.push_back(shown); });
  }
  // Runs the document with `printer`, after the keys pushed; gives the code.
  int Run(std::unique_ptr<platform::Printer> printer) {
    Shell& shell = MakeShell();
    shell.output().SetPrinter(std::move(printer));
    return shell.Run("DOC.DOC");
  }
  // Screen row `row`, columns `left` to `right`, of the screen seen at key `i`.
  std::string Cells(std::size_t i, int row, int left, int right) const {
    return RowBytes(seen_.at(i), row, left, right);
  }

  std::vector<platform::TextScreen> seen_;
};

// A destination that takes its time: the watch is asked turn after turn, and
// before each turn the next of the keys `typed` arrives (one turn more with
// none). Once the job is over, the keys `after` arrive.
class SlowPrinter final : public platform::Printer {
 public:
  SlowPrinter(platform::HeadlessConsole& console, std::vector<platform::KeyWord> typed,
              std::vector<platform::KeyWord> after, std::vector<std::string>& jobs)
      : console_(console), typed_(std::move(typed)), after_(std::move(after)), jobs_(jobs) {}
  std::uint8_t Status() override { return platform::printer_status::kReady; }
  platform::PrintResult Print(std::string_view job, platform::PrintWatch* watch) override {
    platform::PrintResult result;
    for (std::size_t turn = 0; turn <= typed_.size(); ++turn) {
      if (turn < typed_.size()) console_.PushKey(typed_[turn]);
      if (watch->Withdrawn()) {
        result = {false, true, {}};
        break;
      }
    }
    if (!result.withdrawn) jobs_.emplace_back(job);
    watch->Finished();
    for (platform::KeyWord k : after_) console_.PushKey(k);
    return result;
  }
  std::string Name() const override { return "slow printer"; }

 private:
  platform::HeadlessConsole& console_;
  std::vector<platform::KeyWord> typed_, after_;
  std::vector<std::string>& jobs_;
};

// A job that takes its time shows the box; Esc withdraws it without a
// message, a key typed ahead waits for the reader, and the box goes with the
// job.
TEST_F(PrintingTest, AJobThatTakesItsTimeShowsPrintingAndEscWithdrawsIt) {
  using platform::KeyWord;
  const KeyWord f4 = FunctionKey(4, {}), f10 = FunctionKey(10, {});
  struct Case {
    std::vector<KeyWord> typed;  // while the job is on its way
    std::vector<KeyWord> after;  // once it is over
    bool withdrawn;
    std::size_t status;  // the key that meets the status window
  };
  const Case cases[] = {
      {{keys::kEsc}, {f4, keys::kEsc, f10}, true, 3},
      {{f4}, {keys::kEsc, f10}, false, 2},  // F4 opens the status window after the job
      {{f4, keys::kEsc}, {f10}, false, 2},  // the Esc behind it is the status window's
  };
  for (const Case& c : cases) {
    seen_.clear();
    std::vector<std::string> jobs;
    console_.PushKey(FunctionKey(5, kShift));
    ASSERT_EQ(Run(std::make_unique<SlowPrinter>(console_, c.typed, c.after, jobs)), 0);
    ASSERT_EQ(seen_.size(), 1 + c.typed.size() + c.after.size());
    EXPECT_EQ(jobs.size(), c.withdrawn ? 0u : 1u);
    // The first key typed meets the box.
    EXPECT_EQ(Cells(1, 6, 6, 26), "Printing...          ");
    EXPECT_EQ(Cells(1, 7, 6, 26), "Esc withdraws the job");
    // Once the job is over the screen is as it was: no box, no message.
    const std::size_t over = c.typed.size() + 1;
    for (int row = 4; row <= 9; ++row) {
      EXPECT_EQ(Cells(over, row, 1, 30), Cells(0, row, 1, 30)) << row;
    }
    EXPECT_NE(Cells(c.status, 2, 1, 80).find("Vexo Status"), std::string::npos)
        << seen_.at(c.status).ToString();
  }
}

// A quick job never shows the box; a refused one shows the destination and
// the reason, each control character as ^X, each other character as its
// CP437 glyph.
TEST_F(PrintingTest, TheRefusalBoxShowsTheDestinationAndReasonVisibly) {
  console_.PushKey(FunctionKey(5, kShift));
  console_.PushKey(keys::kEnter);  // the box
  console_.PushKey(FunctionKey(10, {}));
  auto printer = std::make_unique<platform::RecordingPrinter>();
  platform::RecordingPrinter& recording = *printer;
  printer->name = "|lp -d B\u00fcro\x1b]52;c;Y2F0\x07";
  printer->result.ok = false;
  printer->result.reason.assign("lp: \x1b[2J\0gone", 13);
  ASSERT_EQ(Run(std::move(printer)), 0);
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(recording.jobs.size(), 1u);
  EXPECT_EQ(Cells(1, 6, 6, 26).find("Printing"), std::string::npos);
  EXPECT_NE(Cells(1, 4, 3, 64).find("|lp -d B\x81ro^[]52;c;Y2F0^G"), std::string::npos)
      << Cells(1, 4, 3, 64);
  EXPECT_NE(Cells(1, 6, 3, 64).find("lp: ^[[2J^@gone"), std::string::npos) << Cells(1, 6, 3, 64);
}

TEST(BoxText, OutsideTextBecomesVisibleCp437) {
  struct Case {
    std::string outside, shown;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\u00e9 \u2550", "caf\x82 \xcd"},
      {"\x1b[31m\x7f\t", "^[[31m^?^I"},
      {"\xff\xc3", "\\xFF\\xC3"},
      {"\u0391\u03a9", "?\xea"},  // Alpha has no CP437 glyph, Omega has
  };
  for (const Case& c : cases) EXPECT_EQ(BoxText(c.outside).str(), c.shown) << c.outside;
}

}  // namespace
}  // namespace vexo
