// Fuzzes the terminal key decoder. The input is cut into chunks that arrive
// at pseudo-times taken from the input itself, with timeouts expiring in
// between. Checked: no crash or undefined behaviour (the sanitizers), the
// pending state stays bounded, every event is well formed, and the events do
// not depend on how the bytes were split when no time passes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/input/key_decoder.h"

namespace {

using vexo::platform::InputEvent;
using vexo::platform::KeyDecoder;
using vexo::platform::MouseButton;

constexpr std::size_t kMaxInput = 4096;  // at most one event a byte: under the event cap

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "key decoder invariant broken: %s\n", what);
  std::abort();
}

void CheckEvent(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  if (e.shift.bits & ~0x0Fu) Fail("shift bits outside Shift, Ctrl, Alt");
  switch (e.kind) {
    case Kind::kKey:
      if (e.key.ch == 0 && e.key.scan == 0) Fail("a key without character or scan code");
      if (e.button != MouseButton::kNone) Fail("a key with a mouse button");
      break;
    case Kind::kMousePress:
      if (e.button == MouseButton::kNone) Fail("a press without a button");
      [[fallthrough]];
    case Kind::kMouseRelease:
    case Kind::kMouseMove:
      if (e.col < 1 || e.row < 1 || e.col > 10000 || e.row > 10000) Fail("mouse cell out of range");
      break;
    case Kind::kShift: break;
    case Kind::kFocusIn:
      if (e.button != MouseButton::kNone) Fail("a focus report with a mouse button");
      break;
    case Kind::kWheel:
      if (e.wheel != -1 && e.wheel != 1) Fail("a wheel notch other than up or down");
      if (e.col < 1 || e.row < 1 || e.col > 10000 || e.row > 10000) Fail("wheel cell out of range");
      break;
    default: Fail("unknown event kind");
  }
}

struct Summary {
  std::uint8_t kind, ch, scan, shift, button;
  int col, row;
  friend bool operator==(const Summary&, const Summary&) = default;
};

void Drain(KeyDecoder& d, std::vector<Summary>* out) {
  InputEvent e;
  while (d.Next(e)) {
    CheckEvent(e);
    if (out) {
      out->push_back(Summary{static_cast<std::uint8_t>(e.kind), e.key.ch, e.key.scan, e.shift.bits,
                             static_cast<std::uint8_t>(e.button), e.col, e.row});
    }
  }
}

void CheckBounds(const KeyDecoder& d) {
  if (d.pendingBytes() > KeyDecoder::kMaxPending) Fail("pending sequence above its cap");
  if (d.waitingEvents() > KeyDecoder::kMaxEvents) Fail("event queue above its cap");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (size > kMaxInput) size = kMaxInput;
  // The first byte seeds the cutting; the rest is what the terminal sends.
  std::uint32_t seed = data[0] * 2654435761u + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };

  // With time: chunks at pseudo-times, timeouts expiring between them.
  {
    KeyDecoder d(50);
    std::uint64_t now = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      std::size_t n = 1 + next() % 16;
      d.Feed(bytes.substr(pos, n), now);
      pos += n;
      CheckBounds(d);
      if (auto deadline = d.Deadline(); deadline && *deadline < now) Fail("deadline in the past");
      now += next() % 80;
      if (next() % 4 == 0) d.Expire(now);
      CheckBounds(d);
      Drain(d, nullptr);
    }
    d.Expire(now + 1000);
    if (d.Deadline() || d.pendingBytes() != 0) Fail("something still pending after the timeout");
    Drain(d, nullptr);
  }

  // Without time passing: split or whole, the same events.
  std::vector<Summary> whole, split;
  {
    KeyDecoder d;
    d.Feed(bytes, 0);
    Drain(d, &whole);
    d.Expire(1000);
    Drain(d, &whole);
  }
  {
    KeyDecoder d;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      std::size_t n = 1 + next() % 24;
      d.Feed(bytes.substr(pos, n), 0);
      pos += n;
      CheckBounds(d);
      Drain(d, &split);
    }
    d.Expire(1000);
    Drain(d, &split);
  }
  if (whole != split) Fail("the events depend on how the input was split");
  return 0;
}
