#include "commands/status_window.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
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

// Room for a figure after its label: the interior's width from the text
// column on, less the 27 characters of a label.
constexpr std::size_t kLabelLength = 27;
constexpr std::size_t kFigureRoom = (kRight - kLeft - 1) - (kTextColumn - 1) - kLabelLength;
// The dots every label's leader has at least.
constexpr std::size_t kFewestDots = 3;

// Byte counts of a heap of a gigabyte and more are wider than the room after
// their labels. Rather than lose their last digits, the leaders of all labels
// give up as many dots as the widest figure needs, so that the figures show
// whole and stay in line with each other.
std::size_t LeaderCut(std::initializer_list<std::size_t> figureLengths) {
  const std::size_t widest = std::max(figureLengths);
  return std::min(widest > kFigureRoom ? widest - kFigureRoom : 0, kFewestDots);
}

void WriteRow(platform::WindowKit& kit, int row, std::string_view label, const Str255& value,
              std::size_t cut) {
  std::string text(label);
  text.erase(text.rfind(':') - cut, cut);  // dots from the end of the leader
  kit.FlexWrite((Str255(text) + value.view()).view(), row, kTextColumn,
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
  const Str255 total = Decimal(Bytes(startFree));
  const Str255 used = Decimal(Bytes(startFree) - Bytes(heap.TotalFree()));
  const Str255 available = Decimal(Bytes(heap.TotalFree()));
  const std::size_t cut = LeaderCut({total.size(), used.size(), available.size()});
  WriteRow(kit, 2, "Total Memory Available...: ", total, cut);
  WriteRow(kit, 3, "Memory bytes used........: ", used, cut);
  WriteRow(kit, 4, "Memory Available.........: ", available, cut);
  {
    const double free = static_cast<double>(Bytes(heap.TotalFree()));
    const double largest = static_cast<double>(Bytes(heap.LargestFree()));
    WriteRow(kit, 5, "% Heap Fragmented........: ", Percent((free - largest) / free * 100.0), cut);
  }
  const double stackUsed = static_cast<double>(StackInUse(s.stack));
  WriteRow(kit, 6, "% Stack Used.............: ",
           Percent(stackUsed / static_cast<double>(platform::StackMeter::kBudget) * 100.0), cut);
  WriteRow(kit, 7, "% Memory Used............: ",
           Percent(100.0 - static_cast<double>(Bytes(heap.TotalFree())) / start * 100.0), cut);
  const std::string rule(kRuleLength, static_cast<char>(kRuleChar));
  kit.WriteCentered(9, rule, kFrameAttr);
  WriteRow(kit, 10, "Word Match Sim Index.....: ", RealToText(s.similarityIndex(), 5), cut);
  WriteRow(kit, 11, "Number Of Windows Open...: ", IntToText(openWindowCount), cut);
  WriteRow(kit, 12, "Program Version..........: ", Str255(kSuiteVersion), cut);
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
