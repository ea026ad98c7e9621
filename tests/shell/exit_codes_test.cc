#include <gtest/gtest.h>

#include <vector>

#include "shell/message_boxes.h"
#include "shell/shell_fixture.h"

namespace vexo::test {
namespace {

TEST_F(ShellTest, TooLittleMemoryAtStartEndsWithCodeOne) {
  Shell& shell = MakeShell(16384);
  std::size_t largest = heap_->LargestFree();
  std::string out = StdoutFile();
  EXPECT_EXIT(
      {
        if (std::freopen(out.c_str(), "w", stdout) == nullptr) std::abort();
        shell.Run(std::nullopt);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(ReadFile(out), "Insufficient memory to run program.\nMemory available: " +
                               std::to_string(largest) + "\n");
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
  EXPECT_EXIT(shell.OpenMainScreen(), ::testing::ExitedWithCode(1), "");
}

TEST_F(ShellTest, LowMemoryAfterTheMessageWindowEndsWithCodeTwo) {
  Shell& shell = MakeShell(65536);
  std::size_t before = heap_->TotalFree();
  platform::KitWindow* w = shell.kit().MakeWindow(MessageBoxes::MessageWindowSpec());
  ASSERT_NE(w, nullptr);
  std::size_t cost = before - heap_->TotalFree();
  shell.kit().DisposeWindow(w);
  ASSERT_GT(cost, 1u);
  LeaveFree(*heap_, 6656 + cost / 2);
  ASSERT_GE(heap_->TotalFree(), 6656u);
  EXPECT_EXIT(shell.OpenMainScreen(), ::testing::ExitedWithCode(2), "");
}

TEST_F(ShellTest, MainWindowThatCannotBeMadeEndsWithCodeThree) {
  // Plenty of memory in all, but in holes too small for a window record.
  Shell& shell = MakeShell(65536);
  std::vector<void*> blocks;
  while (void* p = heap_->TryAllocate(48)) blocks.push_back(p);
  for (std::size_t i = 0; i < blocks.size(); i += 2) heap_->Free(blocks[i]);
  ASSERT_GE(heap_->TotalFree(), 6656u);
  ASSERT_LT(heap_->LargestFree(), 100u);
  EXPECT_EXIT(shell.OpenMainScreen(), ::testing::ExitedWithCode(3), "");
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
  EXPECT_EQ(shell.Run(std::nullopt), 0);
  EXPECT_EQ(screen().at(1, 1), (platform::Cell{' ', 0x07}));
}

}  // namespace
}  // namespace vexo::test
