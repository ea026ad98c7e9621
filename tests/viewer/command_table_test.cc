// The command loop's table and its reading of commands, and what each kind of
// button hands to the subsystems behind the viewer.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "viewer_rig.h"

namespace vexo {
namespace {

using platform::FunctionKey;
using platform::KeyWord;
using test::ViewerRig;
namespace keys = platform::keys;

// Every KeyCode the loop acts on, with the keys that give it.
TEST(CommandTable, EveryCodeAndLetterAlias) {
  // clang-format off
  const std::map<int, Command> bound = {
      {13, Command::kActivate},
      {27, Command::kClose}, {88, Command::kClose}, {120, Command::kClose}, {188, Command::kClose},
      {198, Command::kScrollToTop}, {84, Command::kScrollToTop}, {116, Command::kScrollToTop},
      {199, Command::kLineUp}, {207, Command::kLineDown},
      {200, Command::kPageUp}, {85, Command::kPageUp}, {117, Command::kPageUp},
      {208, Command::kPageDown}, {68, Command::kPageDown}, {100, Command::kPageDown},
      {32, Command::kPageDown},
      {204, Command::kNextButton}, {202, Command::kPrevButton},
      {77, Command::kSetBookmark}, {109, Command::kSetBookmark},
      {82, Command::kGoToBookmark}, {114, Command::kGoToBookmark},
      {187, Command::kFullButtonList}, {190, Command::kSearchButtonList},
      {192, Command::kStringSearchNew}, {70, Command::kStringSearchNew},
      {102, Command::kStringSearchNew},
      {217, Command::kStringSearchAgain}, {65, Command::kStringSearchAgain},
      {97, Command::kStringSearchAgain},
      {193, Command::kPatternSearchNew}, {218, Command::kPatternSearchAgain},
      {194, Command::kWordSearchNew}, {219, Command::kWordSearchAgain},
      {211, Command::kChangeSimilarityIndex}, {189, Command::kStatusWindow},
      {214, Command::kExportToFile}, {215, Command::kExportToPrinter},
      {231, Command::kCommandMenu}, {191, Command::kMainWindow}, {213, Command::kKeepCurrent},
      {195, Command::kQuit}, {220, Command::kOpenAnother},
      // The keys readers bring from other programs, on codes the PC table leaves free.
      {206, Command::kScrollToBottom}, {9, Command::kNextButton}, {142, Command::kPrevButton},
      {'/', Command::kStringSearchNew}, {'n', Command::kStringSearchAgain},
      {'?', Command::kHelpIndex}, {'q', Command::kQuit}, {3, Command::kQuit},
      // The searches through whole documents: Ctrl-F7 and s, Alt-F7 and l.
      {227, Command::kSearchAllTopics}, {'s', Command::kSearchAllTopics},
      {237, Command::kSearchLibrary}, {'l', Command::kSearchLibrary},
  };
  // clang-format on
  for (int code = 0; code < 256; ++code) {
    auto it = bound.find(code);
    const Command want = it == bound.end() ? Command::kNone : it->second;
    EXPECT_EQ(CommandOf(static_cast<KeyCode>(code)), want) << "KeyCode " << code;
  }
  // 0 in particular does nothing; F1 is answered while reading.
  for (int code : {0, 186}) EXPECT_EQ(CommandOf(static_cast<KeyCode>(code)), Command::kNone);
}

// Records what reaches the subsystems: the help, the searches with the
// window's first line, the export's topic name and lines, and the sounds.
class Hooks final : public ViewerCommands {
 public:
  void ShowHelpIndex(Viewer&) override { calls.push_back("help"); }
  void StringSearch(Viewer& v, DocWindow& w, bool askNew) override {
    calls.push_back(std::string(askNew ? "search " : "again ") + v.currentTopicName.str() + " " +
                    std::string(w.firstLine != nullptr ? w.firstLine->text() : ""));
  }
  void ExportWindow(Viewer&, ExportTarget target, const Str255& topic,
                    const TextLine* first) override {
    calls.push_back(std::string(target == ExportTarget::kPrinter ? "print " : "export ") +
                    topic.str() + " " + std::string(first != nullptr ? first->text() : ""));
  }
  void ShowStatusWindow(Viewer& v) override {
    calls.push_back("status " + std::to_string(v.openWindowCount) + " " + v.currentTopicName.str());
  }
  void PlayButtonSound(Viewer& v, const Button& b) override {
    calls.push_back("sound " + std::to_string(b.sound) + " in " +
                    std::to_string(v.openWindowCount));
  }
  std::vector<std::string> calls;
};

constexpr std::string_view kTopics =
    ".END: MAIN\n.TOPIC: Setup Guide\nsetup first\n.END: Setup Guide\n";

TEST(ButtonActions, SoundsAndCommandsReachTheirHooks) {
  // Once a topic window has closed, the main window's header is the topic.
  const std::string kMain(test::kMainTitle);
  struct Case {
    std::string button;
    std::vector<std::string> calls;  // what the hooks saw, the status window last
  };
  const std::vector<Case> cases = {
      // A sound alone opens nothing; with BUTTON: it plays before the topic
      // opens, and not at all when the topic is missing. Sound 12 still
      // reaches the hook, which plays nothing for it.
      {"~SOUND:ALARM Fire~", {"sound 5 in 1", "status 1 "}},
      {"~SOUND:CHIME Ring~", {"sound 12 in 1", "status 1 "}},
      {"~SOUND:PIP BUTTON:setup guide TEXT:Go~",
       {"sound 6 in 1", "status 2 setup guide", "status 1 " + kMain}},
      {"~SOUND:PIP BUTTON:Nowhere TEXT:Go~", {"status 1 "}},
      // The title keeps the case of the button, not of the .TOPIC: line.
      {"~SETUP GUIDE~", {"status 2 SETUP GUIDE", "status 1 " + kMain}},
      // @-buttons reach the commands with the window's topic and lines (in
      // their stored form).
      {"~@SEARCH TEXT:Find~", {"search  ~@SEARCH TEXT:Find~", "status 1 "}},
      {"~@SEARCHAGAIN TEXT:Again~", {"again  ~@SEARCHAGAIN TEXT:Again~", "status 1 "}},
      {"~@PRINT TEXT:Print~", {"print  ~@PRINT\tTEXT:Print~", "status 1 "}},
      {"~@HELP TEXT:Help~", {"help", "status 1 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ViewerRig rig;
    Hooks hooks;
    rig.viewer.SetCommands(&hooks);
    rig.console.PushKey(keys::kEnter);
    rig.console.PushKey(FunctionKey(4, {}));
    rig.console.PushKey(keys::kEsc);  // the topic window, or the main window
    rig.console.PushKey(FunctionKey(4, {}));
    rig.console.PushKey(keys::kEsc);
    rig.console.PushKey(keys::kEsc);
    rig.RunDocument(c.button + "\n" + std::string(kTopics));
    std::vector<std::string> calls = hooks.calls;
    EXPECT_EQ(calls, c.calls);
  }
}

// The help code taken from the queue opens the help; the next command comes
// from the keyboard, while codes still queued wait their turn.
TEST(ReadCommand, HelpFromTheQueueThenTheKeyboard) {
  ViewerRig rig;
  Hooks hooks;
  rig.viewer.SetCommands(&hooks);
  rig.viewer.commandQueue.Append(command_code::kHelp);
  rig.viewer.commandQueue.Append(13);
  rig.console.PushText("d");
  EXPECT_EQ(rig.viewer.ReadCommand(nullptr), 'd');
  EXPECT_EQ(hooks.calls, std::vector<std::string>{"help"});
  EXPECT_EQ(rig.viewer.ReadCommand(nullptr), 13);
}

// A character of 128 or more typed on the keyboard acts as the extended key
// with the same code; Alt-F12 acts as F1.
TEST(ReadCommand, HighCharactersActAsExtendedKeys) {
  ViewerRig rig;
  Hooks hooks;
  rig.viewer.SetCommands(&hooks);
  rig.console.PushKey(KeyWord{187, 0});
  rig.console.PushKey(KeyWord{0, 0x8C});  // Alt-F12
  rig.console.PushText("x");
  EXPECT_EQ(CommandOf(rig.viewer.ReadCommand(nullptr)), Command::kFullButtonList);
  EXPECT_EQ(rig.viewer.ReadCommand(nullptr), 'x');  // after the help
  EXPECT_EQ(hooks.calls, std::vector<std::string>{"help"});
}

}  // namespace
}  // namespace vexo
