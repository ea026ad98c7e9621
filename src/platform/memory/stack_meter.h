#pragma once
// The stack as the program sees it: the position recorded at start, and the
// bytes in use now, measured from the real stack pointer. The stack grows
// downwards on every platform this runs on.

#include <cstddef>
#include <cstdint>

namespace vexo::platform {

class StackMeter {
 public:
  // The stack budget that "% Stack Used" divides by: the 64 KiB stack segment
  // the program's thresholds were made for.
  static constexpr std::size_t kBudget = 65536;

  // Records the current stack position as the base. Call at the top of main.
  void RecordBase();
  std::uintptr_t Base() const { return base_; }
  // Bytes of stack in use below the base, at the caller's frame.
  std::size_t InUse() const;

 private:
  std::uintptr_t base_ = 0;
};

}  // namespace vexo::platform
