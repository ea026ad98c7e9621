#include <gtest/gtest.h>

#include <vector>

#include "common/program_end.h"
#include "platform/input/keys.h"
#include "shell/message_boxes.h"
#include "shell/shell_fixture.h"

namespace vexo::test {
namespace {

// Takes the whole heap in blocks of `size` and gives every other one back.
void Fragment(platform::Heap& heap, std::size_t size) {
  std::vector<void*> blocks;
  while (void* p = heap.TryAllocate(size)) blocks.push_back(p);
  // The last block stays, so that no hole joins the free end of the heap.
  for (std::size_t i = 0; i + 1 < blocks.size(); i += 2) heap.Free(blocks[i]);
}

TEST_F(ShellTest, TooLittleMemoryAtStartEndsWithCodeOne) {
  // Less than 20480 bytes in all; the largest block is reported.
  Shell& shell = MakeShell(32768);
  Fragment(*heap_, 2048);
  std::size_t largest = heap_->LargestFree();
  ASSERT_LT(heap_->TotalFree(), 20480u);
  ASSERT_LT(largest, heap_->TotalFree() / 2);
  CapturedStream out(STDOUT_FILENO);
  EXPECT_EQ(EndingOf([&] { shell.Run(std::nullopt); }), 1);
  EXPECT_EQ(out.Text(), "Insufficient memory to run program.\nMemory available: " +
                            std::to_string(largest) + "\n");
}

TEST_F(ShellTest, EnoughMemoryInSmallBlocksStarts) {
  Write("Topics.Doc", "Guide/GUIDE.DOC\n");
  Shell& shell = MakeShell(65536);
  Fragment(*heap_, 4096);
  ASSERT_GE(heap_->TotalFree(), 20480u);
  ASSERT_LT(heap_->LargestFree(), 20480u);
  console_.PushKey(platform::keys::kEsc);  // leave the list
  std::string seen;
  console_.OnEvent([&](const platform::TextScreen& s) { seen = s.ToString(); });
  EXPECT_EQ(shell.Run(std::nullopt), 0);
  EXPECT_NE(seen.find("Select a Topic"), std::string::npos) << seen;
}

// Leaves `free` bytes of free heap by taking one block.
void LeaveFree(platform::Heap& heap, std::size_t free) {
  ASSERT_GT(heap.TotalFree(), free);
  std::size_t take = heap.TotalFree() - free;
  // Block headers take room too: shrink the request until the rest is right.
  while (take > 0) {
    void* p = heap.TryAllocate(take);
    if (p != nullptr && heap.TotalFree() <= free) return;
    heap.Free(p);
    --take;
  }
}

TEST_F(ShellTest, LowMemoryBeforeTheMessageWindowEndsWithCodeOne) {
  Shell& shell = MakeShell(65536);
  LeaveFree(*heap_, 6000);
  CapturedStream out(STDOUT_FILENO);
  EXPECT_EQ(EndingOf([&] { shell.OpenMainScreen(); }), 1);
  EXPECT_EQ(out.Text(), "Insufficient memory to run program.\n");
}

TEST_F(ShellTest, LowMemoryAfterTheMessageWindowEndsWithCodeTwo) {
  Shell& shell = MakeShell(65536);
  std::size_t before = heap_->TotalFree();
  platform::KitWindow* w = shell.kit().MakeWindow(MessageBoxes::MessageWindowLayout());
  ASSERT_NE(w, nullptr);
  std::size_t cost = before - heap_->TotalFree();
  shell.kit().DisposeWindow(w);
  ASSERT_GT(cost, 1u);
  LeaveFree(*heap_, 6656 + cost / 2);
  ASSERT_GE(heap_->TotalFree(), 6656u);
  CapturedStream out(STDOUT_FILENO);
  EXPECT_EQ(EndingOf([&] { shell.OpenMainScreen(); }), 2);
  EXPECT_EQ(out.Text(), "Insufficient memory to run program.\n");
}

TEST_F(ShellTest, MainWindowThatCannotBeMadeOrShownEndsWithCodeThree) {
  // Plenty of memory in all, but in holes too small for the window record
  // (48 bytes), or for the save area the kit takes to show it (1500 bytes).
  for (std::size_t hole : {48u, 1500u}) {
    Shell& shell = MakeShell(65536);
    Fragment(*heap_, hole);
    ASSERT_GE(heap_->TotalFree(), 6656u + 2 * hole);
    ASSERT_LT(heap_->LargestFree(), 2 * hole);
    CapturedStream out(STDOUT_FILENO);
    EXPECT_EQ(EndingOf([&] { shell.OpenMainScreen(); }), 3) << hole;
    EXPECT_EQ(out.Text(), "Insufficient memory to open window.\n") << hole;
  }
}

TEST_F(ShellTest, CommandLineDocumentEndsWithCodeZeroAfterItsMainWindowCloses) {
  Write("GUIDE.DOC", ".TOPIC: MAIN\nWelcome\n.END: MAIN\n");
  Shell& shell = MakeShell();
  console_.PushKey(platform::keys::kEsc);
  EXPECT_EQ(shell.Run(std::string_view("guide.doc")), 0);
  EXPECT_EQ(heap_->TotalFree(), shell.startHeapFree());
}

TEST_F(ShellTest, MissingDocumentShowsTwoBoxesAndReturnsToTheList) {
  Write("Topics.Doc", "Gone/GONE.DOC\n");
  Shell& shell = MakeShell();
  console_.PushKey(platform::keys::kEnter);  // choose the entry
  console_.PushKey(platform::keys::kEnter);  // "File was not Found."
  console_.PushKey(platform::keys::kEnter);  // "Problem: Unable to open ..."
  console_.PushKey(platform::keys::kEsc);    // leave the list: the program ends
  std::vector<std::string> seen;
  console_.OnEvent([&](const platform::TextScreen& s) { seen.push_back(s.ToString()); });
  EXPECT_EQ(shell.Run(std::nullopt), 0);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NE(seen[1].find("GONE.DOC"), std::string::npos) << seen[1];
  EXPECT_NE(seen[1].find("File was not Found."), std::string::npos) << seen[1];
  EXPECT_NE(seen[2].find("Problem: Unable to open \"GONE.DOC\"."), std::string::npos) << seen[2];
  EXPECT_NE(seen[2].find("Solution: Correct file name."), std::string::npos);
  EXPECT_NE(seen[3].find("Select a Topic"), std::string::npos) << seen[3];  // the list is back
  EXPECT_EQ(screen().at(1, 1), (platform::Cell{' ', 0x07}));
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

TEST_F(ShellTest, ClosingTheMainWindowReturnsToTheListAndF10Quits) {
  Write("Topics.Doc", "Guide/GUIDE.DOC\n");
  Write("GUIDE.DOC", ".TOPIC: MAIN\nWelcome to the guide\n.END: MAIN\n");
  Shell& shell = MakeShell();
  console_.PushKey(platform::keys::kEnter);                         // open the guide
  console_.PushKey(platform::keys::kEsc);                           // close its main window
  console_.PushKey(platform::keys::kEnter);                         // open it again from the list
  console_.PushKey(platform::KeyWord{0, platform::scan::kF1 + 9});  // F10
  std::vector<platform::TextScreen> seen;
  console_.OnEvent([&](const platform::TextScreen& s) { seen.push_back(s); });
  EXPECT_EQ(shell.Run(std::nullopt), 0);
  ASSERT_EQ(seen.size(), 4u);
  // The first list and the first document are framed in the start-up set;
  // the index build's busy box turned every later frame double.
  EXPECT_EQ(seen[0].at(11, 2).ch, 213);
  EXPECT_EQ(seen[1].at(1, 1).ch, 213);
  EXPECT_NE(seen[1].RowText(2).find("Welcome to the guide"), std::string::npos);
  EXPECT_EQ(seen[2].at(11, 2).ch, 201);
  EXPECT_EQ(seen[2].at(10, 11).ch, 201);
  EXPECT_EQ(seen[3].at(1, 1).ch, 201);
  EXPECT_TRUE(shell.viewer().quitRequested);
  EXPECT_EQ(screen().at(1, 1), (platform::Cell{' ', 0x07}));
  EXPECT_EQ(screen().at(80, 25), (platform::Cell{' ', 0x07}));
}

}  // namespace
}  // namespace vexo::test
