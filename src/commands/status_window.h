#pragma once
// The status window: the viewer's use of memory and stack, the similarity
// index of the word search, the number of open text windows, the version and
// the date and time. It waits for one command read through the viewer (so the
// help key opens the help over it) and is then removed.
//
// Every figure is read at the moment of the call: the heap's own totals (all
// free bytes, the largest free block) and the stack measured at the caller.

#include <cstdint>
#include <functional>

#include "boxes/boxes.h"
#include "kit/window_kit.h"
#include "platform/dos/clock.h"
#include "platform/memory/heap.h"
#include "platform/memory/stack_meter.h"

namespace vexo {

struct StatusSources {
  platform::WindowKit& kit;
  Boxes& boxes;
  platform::Heap& heap;
  const platform::StackMeter& stack;
  const platform::CalendarClock& clock;
  std::function<std::size_t()> startHeapFree;  // free heap measured at start-up
  std::function<double()> similarityIndex;     // the word search's index now
};

// Stack bytes in use now below the base recorded at start. Within the 64 KiB
// budget the high half of the value is 0.
std::int32_t StackInUse(const platform::StackMeter& stack);

// Shows the window over the current one, waits for a key, removes it. A heap
// below `minFreeMemory` gives the memory message instead.
void ShowStatusWindow(const StatusSources& sources, std::uint16_t openWindowCount,
                      std::size_t minFreeMemory);

}  // namespace vexo
