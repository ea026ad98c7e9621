#include "commands/status_window.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "support/datetime.h"
#include "support/strings.h"
#include "support/version.h"

namespace vexo {

namespace {

constexpr int kLeft = 38, kTop = 2, kRight = 76, kBottom = 20;
constexpr std::uint8_t kWindowAttr = 0x5E;  // yellow on magenta
constexpr std::uint8_t kFrameAttr = 0x51;   // blue on magenta
constexpr std::uint8_t kHeaderAttr = 0x5F;  // white on magenta
constexpr std::string_view kHeader = " Vexo Status ";
constexpr int kTextColumn = 2;
constexpr int kRuleLength = 35;
constexpr std::uint8_t kRuleChar = 196;  // ─
// Where the pointer waits once the window has gone (until the mouse moves).
constexpr int kPointerCol = 10, kPointerRow = 10;

constexpr std::string_view kNoMemory1 = "Insufficient memory to open window.";
constexpr std::string_view kNoMemory2 = "If possible, back out of window(s) to recover memory.";
constexpr std::string_view kCannotMake = "Internal Error (4) Occurred.";

// Byte counts in plain decimal, like IntToText, but wide enough for heaps of
// more than 2 GiB.
std::int64_t Bytes(std::size_t n) { return static_cast<std::int64_t>(n); }
Str255 Decimal(std::int64_t value) { return Str255(std::to_string(value)); }

Str255 Percent(double value) { return RealToText(value, 2) + " %"; }

void WriteRow(platform::WindowKit& kit, int row, std::string_view label, const Str255& value) {
  kit.FlexWrite((Str255(label) + value.view()).view(), row, kTextColumn,
                {kWindowAttr, kWindowAttr, kWindowAttr, kWindowAttr});
}

}  // namespace

std::int32_t StackInUse(const platform::StackMeter& stack) {
  // Deeper than the 64 KiB the thresholds were made for is shown as it is
  // (above 100 %), not wrapped round.
  return static_cast<std::int32_t>(std::min<std::size_t>(stack.InUse(), INT32_MAX));
}

void ShowStatusWindow(const StatusSources& s, std::uint16_t openWindowCount,
                      std::size_t minFreeMemory) {
  platform::WindowKit& kit = s.kit;
  platform::Heap& heap = s.heap;
  if (heap.TotalFree() < minFreeMemory) {
    s.boxes.ShowMessage(false, kNoMemory1, kNoMemory2);
    return;
  }
  kit.machine().MoveMouse(kPointerCol, kPointerRow);
  platform::KitWindow* w = kit.MakeWindow(platform::WindowLayout::Framed(
      kLeft, kTop, kRight, kBottom, kWindowAttr, kFrameAttr, kHeaderAttr, kHeader));
  if (w == nullptr) {
    s.boxes.ShowMessage(true, kCannotMake, "");
    return;  // only a recording box comes back here
  }
  platform::Machine& m = kit.machine();
  if (!kit.DisplayWindow(w)) {
    kit.DisposeWindow(w);
    m.ShowMouse();
    return;
  }
  kit.HideCursor();
  m.HideMouse();

  const double start = static_cast<double>(s.startHeapFree());
  const std::size_t startFree = s.startHeapFree();
  WriteRow(kit, 2, "Total Memory Available...: ", Decimal(Bytes(startFree)));
  WriteRow(kit, 3,
           "Memory bytes used........: ", Decimal(Bytes(startFree) - Bytes(heap.TotalFree())));
  WriteRow(kit, 4, "Memory Available.........: ", Decimal(Bytes(heap.TotalFree())));
  {
    const double free = static_cast<double>(Bytes(heap.TotalFree()));
    const double largest = static_cast<double>(Bytes(heap.LargestFree()));
    WriteRow(kit, 5, "% Heap Fragmented........: ", Percent((free - largest) / free * 100.0));
  }
  const double stackUsed = static_cast<double>(StackInUse(s.stack));
  WriteRow(kit, 6, "% Stack Used.............: ",
           Percent(stackUsed / static_cast<double>(platform::StackMeter::kBudget) * 100.0));
  WriteRow(kit, 7, "% Memory Used............: ",
           Percent(100.0 - static_cast<double>(Bytes(heap.TotalFree())) / start * 100.0));
  const std::string rule(kRuleLength, static_cast<char>(kRuleChar));
  kit.WriteCentered(9, rule, kFrameAttr);
  WriteRow(kit, 10, "Word Match Sim Index.....: ", RealToText(s.similarityIndex(), 5));
  WriteRow(kit, 11, "Number Of Windows Open...: ", IntToText(openWindowCount));
  WriteRow(kit, 12, "Program Version..........: ", Str255(kSuiteVersion));
  kit.WriteCentered(13, rule, kFrameAttr);
  const platform::CalendarTime now = s.clock.Now();
  Str255 when = Str255("Date: ") + DateText(now.year, now.month, now.day).view();
  when.Append("   Time: ");
  when.Append(TimeText(now.hour, now.minute).view());
  kit.WriteCentered(15, when.view(), kHeaderAttr);

  s.boxes.WaitForAnyKey();
  kit.EraseTopWindow();
  kit.DisposeWindow(w);
  kit.NormalCursor();
  m.ShowMouse();
}

}  // namespace vexo
