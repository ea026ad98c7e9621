// Blocks handed from one thread to another: every block taken, whole and in
// order, on one thread other than the filling one, and nothing started for a
// pipe that never hands a block over.

#include "tools/html/block_pipe.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace vexo::test {
namespace {

TEST(BlockPipe, EveryBlockIsTakenWholeAndInOrder) {
  std::string taken;
  std::thread::id taker;
  bool oneTaker = true;
  html::BlockPipe pipe(2, 64, [&](std::string_view block) {
    if (taker == std::thread::id()) taker = std::this_thread::get_id();
    oneTaker = oneTaker && taker == std::this_thread::get_id();
    taken.append(block);
    taken += '|';
  });
  std::string handed;
  for (int i = 0; i < 2000; ++i) {
    pipe.filling() = std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
    handed += pipe.filling() + '|';
    pipe.Hand();
    EXPECT_TRUE(pipe.filling().empty());
  }
  pipe.Finish();
  EXPECT_TRUE(pipe.started());
  EXPECT_EQ(taken, handed);
  EXPECT_TRUE(oneTaker);
  EXPECT_NE(taker, std::this_thread::get_id());
}

TEST(BlockPipe, APipeThatHandsNothingOverStartsNothing) {
  int takes = 0;
  html::BlockPipe pipe(2, 64, [&](std::string_view) { ++takes; });
  pipe.filling() = "kept";
  pipe.Finish();
  EXPECT_FALSE(pipe.started());
  EXPECT_EQ(takes, 0);
  EXPECT_EQ(pipe.filling(), "kept");
}

}  // namespace
}  // namespace vexo::test
