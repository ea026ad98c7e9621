#include "platform/memory/stack_meter.h"

namespace vexo::platform {
namespace {

// The frame of a function that is really called, one level below the caller:
// a fair reading of the stack pointer at the caller.
[[gnu::noinline]] std::uintptr_t StackPosition() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

}  // namespace

void StackMeter::RecordBase() { base_ = StackPosition(); }

std::size_t StackMeter::InUse() const {
  std::uintptr_t now = StackPosition();
  return now < base_ ? static_cast<std::size_t>(base_ - now) : 0;
}

}  // namespace vexo::platform
