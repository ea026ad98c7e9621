// The help as the user meets it: F1 over a document, the index, topic
// windows, cross-references by key and mouse, and the help that cannot open.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/help/help_data.h"
#include "common/golden_screen.h"
#include "common/program_end.h"
#include "common/screen_text.h"
#include "help_rig.h"
#include "kit/help_block.h"
#include "platform/input/keys.h"

namespace vexo::test {
namespace {

namespace keys = platform::keys;
using platform::help::Topic;

// A document of one screenful whose main window the script ends with Esc.
const std::string kDoc = ".TOPIC: MAIN\nThe document's own text.\n";

std::string Row(const platform::TextScreen& s, int row, int left, int right) {
  return RectText(s, left, row, right, row);
}

TEST_F(HelpRig, IndexOrderAndGeometryThenATopicAndBack) {
  PushF(1);                                                   // snap 0: the document
  for (int i = 0; i < 8; ++i) console_.PushKey(keys::kDown);  // snaps 1..8
  console_.PushKey(keys::kEnter);                             // snap 9: "Status Window" highlighted
  console_.PushKey(keys::kEsc);                               // snap 10: topic 7
  console_.PushKey(keys::kEsc);                               // snap 11: the index again
  console_.PushKey(keys::kEsc);                               // snap 12: the document again
  RunDocument(kDoc);
  ASSERT_EQ(snaps.size(), 13u);

  // The index over the document: the fourteen titles in their order, the
  // first highlighted, in the frame with its header.
  EXPECT_TRUE(MatchesGolden(snaps[1], "help_index"));
  EXPECT_EQ(snaps[9].at(6, 14).attr, 0x4F);

  const platform::TextScreen& topic = snaps[10];
  EXPECT_EQ(topic.at(3, 3).ch, 0xD5);    // ╒
  EXPECT_EQ(topic.at(69, 22).ch, 0xBE);  // ╛
  EXPECT_EQ(topic.at(3, 3).attr, 0x3B);
  EXPECT_NE(Row(topic, 3, 3, 69).find("Status Window"), std::string::npos);
  EXPECT_EQ(Row(topic, 4, 4, 16), "Status Window\n");
  EXPECT_EQ(topic.at(4, 4).attr, 0x3B);  // the heading in colour 1
  // The index stays under the topic window.
  EXPECT_EQ(topic.at(70, 5).ch, snaps[0].at(70, 5).ch);

  // Built anew: the first title highlighted again.
  EXPECT_EQ(snaps[11].at(6, 6).attr, 0x4F);
  EXPECT_EQ(snaps[11].at(6, 14).attr, 0x31);
  // Everything under the help restored.
  EXPECT_EQ(snaps[12].ToString(), snaps[0].ToString());
  EXPECT_EQ(snaps[12].AttrMap(), snaps[0].AttrMap());
}

// A help block of three topics whose cross-references stand where the test
// can click them.
std::vector<std::uint8_t> SmallBlock() {
  std::vector<Topic> topics(3);
  topics[0] = {"First", "See \x04\x02Second\x05 or \x04\x03Third\x05.\nline two"};
  topics[1] = {"Second",
               "\x01Heading\x01\nBack to \x04\x01"
               "First\x05."};
  topics[2] = {"Third", "The third."};
  return platform::help::BuildBlock(topics, {1, 2, 3}, 40);
}

TEST_F(HelpRig, CrossReferencesByKeyAndMouse) {
  MakeShell().help().UseBlock(SmallBlock());
  PushF(1);
  console_.PushKey(keys::kEnter);                           // snap 1: index; topic "First"
  console_.PushKey(keys::kTab);                             // snap 2: First, "Second" highlighted
  console_.PushKey(keys::kEnter);                           // snap 3: First, "Third" highlighted
  console_.PushKey(keys::kBackspace);                       // snap 4: Third
  console_.PushClick(platform::MouseButton::kLeft, 10, 4);  // snap 5: First again, on "Second"
  console_.PushKey(keys::kEsc);                             // snap 7 (after the release): Second
  console_.PushKey(keys::kEsc);                             // snap 8: back to First
  console_.PushKey(keys::kEsc);                             // snap 9: the index
  console_.PushKey(keys::kEsc);                             // snap 10: the document
  RunDocument(kDoc);
  ASSERT_GE(snaps.size(), 11u);

  const platform::TextScreen& first = snaps[2];
  EXPECT_NE(Row(first, 3, 3, 42).find("First"), std::string::npos) << Dump(first);
  EXPECT_EQ(Row(first, 4, 4, 25), "See Second or Third.  \n");
  // The first reference starts highlighted; the other one in its own colour.
  EXPECT_EQ(first.at(8, 4).attr, 0x4F);
  EXPECT_EQ(first.at(18, 4).attr, 0x0E);
  EXPECT_EQ(first.at(4, 4).attr, 0x31);
  // Tab moves the highlight on.
  EXPECT_EQ(snaps[3].at(8, 4).attr, 0x0E);
  EXPECT_EQ(snaps[3].at(18, 4).attr, 0x4F);
  // Enter followed it: the window shows Third under its title.
  EXPECT_NE(Row(snaps[4], 3, 3, 42).find("Third"), std::string::npos) << Dump(snaps[4]);
  EXPECT_EQ(Row(snaps[4], 4, 4, 13), "The third.\n");
  // Backspace went back to First; the click on "Second" followed it.
  EXPECT_EQ(Row(snaps[5], 4, 4, 13), "See Second\n");
  ASSERT_EQ(snaps.size(), 11u);  // the click is a press and a release
  const platform::TextScreen& second = snaps[7];
  EXPECT_EQ(Row(second, 4, 4, 10), "Heading\n") << Dump(second);
  EXPECT_EQ(second.at(4, 4).attr, 0x3B);  // control code 1's colour
  // Esc went back to First as it was left, "Third" highlighted (Backspace
  // had brought First back so), and then to the index.
  EXPECT_EQ(Row(snaps[8], 4, 4, 25), "See Second or Third.  \n") << Dump(snaps[8]);
  EXPECT_EQ(snaps[8].at(18, 4).attr, 0x4F);
  EXPECT_EQ(snaps[8].at(8, 4).attr, 0x0E);
  EXPECT_NE(Row(snaps[9], 5, 5, 45).find(" Topics "), std::string::npos) << Dump(snaps[9]);
}

TEST_F(HelpRig, F1OverAMessageBoxReturnsToIt) {
  // A "Press any key" wait reads its key through the command reader, which
  // answers F1 with the help and then waits on.
  std::string doc = ".TOPIC: MAIN\n~Nowhere~\n";
  console_.PushKey(keys::kEnter);  // the topic does not exist: a message box
  PushF(1);                        // snap 1: the box
  console_.PushKey(keys::kEsc);    // snap 2: the index over the box
  console_.PushKey(keys::kEsc);    // snap 3: the box again; this key closes it
  console_.PushKey(keys::kEsc);    // the main window
  RunDocument(doc);
  ASSERT_GE(snaps.size(), 4u);
  EXPECT_NE(Row(snaps[2], 5, 5, 45).find("Topics"), std::string::npos) << Dump(snaps[2]);
  EXPECT_EQ(snaps[3].ToString(), snaps[1].ToString());
}

TEST_F(HelpRig, HelpButtonOpensTheIndexAndTheNextKeyComesFromTheKeyboard) {
  console_.PushKey(keys::kEnter);  // the help button
  console_.PushKey(keys::kEsc);    // snap 1: the index
  console_.PushKey(keys::kEsc);    // snap 2: the document; this Esc closes it
  RunDocument(".TOPIC: MAIN\n~@HELP TEXT:Help~\n.TOPIC: OTHER\nx\n");
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(Row(snaps[1], 5, 5, 45), "╒═══════════════ Topics ════════════════╕\n");
  EXPECT_EQ(snaps[2].ToString(), snaps[0].ToString());
}

TEST_F(HelpRig, DamagedHelpEndsTheProgramWithCodeFour) {
  std::vector<std::uint8_t> damaged(HelpData, HelpData + HelpDataSize);
  damaged[1] = 'Y';
  Shell& shell = MakeShell();
  shell.help().UseBlock(damaged);
  std::ofstream(dir_ / "T.DOC") << kDoc;
  CapturedStream out(STDOUT_FILENO);
  CapturedStream err(STDERR_FILENO);
  EXPECT_EQ(EndingOf([&] { shell.Run("T.DOC"); }), 4);
  EXPECT_EQ(out.Text(), "Help initialization error 106\n");
  EXPECT_EQ(err.Text(), "vexo: Help initialization error 106\n");
}

TEST_F(HelpRig, NoRoomForTheHelpBufferEndsTheProgramWithCodeFour) {
  Shell& shell = MakeShell(65536);
  // Leave less than the largest topic free.
  while (heap_->LargestFree() > 512) {
    if (heap_->TryAllocate(heap_->LargestFree() > 4096 ? 2048 : 256) == nullptr) break;
  }
  CapturedStream out(STDOUT_FILENO);
  CapturedStream err(STDERR_FILENO);
  EXPECT_EQ(EndingOf([&] { shell.OpenDocument("Vexo", "T.DOC"); }), 4);
  EXPECT_EQ(out.Text(), "Insufficient space available for help system.\n");
  EXPECT_EQ(err.Text(), "vexo: Insufficient space available for help system.\n");
}

}  // namespace
}  // namespace vexo::test
