#include "platform/memory/stack_meter.h"

#include <gtest/gtest.h>

namespace vexo::platform {
namespace {

[[gnu::noinline]] std::size_t InUseAtDepth(const StackMeter& meter, int depth) {
  volatile char pad[512];
  pad[0] = static_cast<char>(depth);
  if (depth == 0) return meter.InUse();
  std::size_t inUse = InUseAtDepth(meter, depth - 1);
  // Reading the frame after the call keeps the recursion a real one.
  return inUse + static_cast<std::size_t>(pad[0] - static_cast<char>(depth));
}

TEST(StackMeterTest, GrowsWithDeeperCalls) {
  StackMeter meter;
  meter.RecordBase();
  EXPECT_NE(meter.Base(), 0u);
  const std::size_t shallow = InUseAtDepth(meter, 1);
  const std::size_t deep = InUseAtDepth(meter, 40);
  EXPECT_GT(deep, shallow + 39 * 512);
  EXPECT_LT(shallow, StackMeter::kBudget);
}

}  // namespace
}  // namespace vexo::platform
