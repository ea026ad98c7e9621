#pragma once
// KeyDecoder: turns the bytes a terminal sends into input events (keyboard
// words, mouse presses and moves, shift changes, focus coming back). It knows
// the xterm, tmux, screen, linux console and rxvt encodings, SGR and X10
// mouse reports, focus reports (CSI I and CSI O) and the kitty keyboard
// protocol, and records the terminal's replies to the queries the terminal
// back end sends.
//
// Time is passed in by the caller, never read from a clock, so that a lone Esc
// (Esc, then nothing) can be told from Alt-letter (Esc and the letter within
// the timeout) in tests as on a real terminal.
//
// Call order: Feed bytes as they arrive, with the time they arrived; take the
// events with Next until it gives false. While Deadline() has a value, call
// Expire with the time when that moment has passed and nothing else arrived
// (Feed also expires a stale pending sequence itself before it goes on).
//
// Invariants: the events do not depend on how the bytes were split between
// Feed calls (as long as no timeout passes between them); an unknown,
// malformed or overlong (more than kMaxPending bytes) sequence is swallowed
// whole and gives nothing; at most kMaxPending bytes of an unfinished
// sequence are kept, and at most kMaxEvents events wait.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace vexo::platform {

// What the terminal said about itself in answer to the back end's queries.
struct TerminalReplies {
  std::optional<int> kittyFlags;   // `CSI ? flags u`: the kitty keyboard protocol is there
  bool primaryAttributes = false;  // DA1 `CSI ? ... c` arrived
};

class KeyDecoder {
 public:
  static constexpr std::size_t kMaxPending = 64;
  static constexpr std::size_t kMaxEvents = 4096;

  explicit KeyDecoder(std::uint64_t escTimeoutMs = 50);

  // rxvt numbers the shifted function keys differently from the linux
  // console (CSI 25~ is Shift-F3 there, Shift-F1 on the console).
  void SetRxvtFunctionKeys(bool on) { rxvtFunctionKeys_ = on; }

  // Decodes `bytes`, which arrived at `nowMs`. An unfinished sequence at the
  // end is kept for the next call.
  void Feed(std::string_view bytes, std::uint64_t nowMs);
  // Completes a pending lone Esc (or Esc and one introducer as Alt with it) or
  // drops an unfinished sequence, once the timeout since its start has passed.
  void Expire(std::uint64_t nowMs);
  // When Expire must be called if nothing else arrives; nothing when no
  // sequence is pending.
  std::optional<std::uint64_t> Deadline() const;
  // Takes the next decoded event; false when none is waiting.
  bool Next(InputEvent& out);

  // The shift state as far as the terminal has told it (the kitty protocol
  // reports the modifier keys themselves; other encodings only with a key).
  ShiftState shift() const { return ShiftState{static_cast<std::uint8_t>(held_)}; }
  const TerminalReplies& replies() const { return replies_; }
  void ClearReplies() { replies_ = TerminalReplies{}; }
  // Bytes of an unfinished sequence waiting for more (for tests and fuzzing).
  std::size_t pendingBytes() const { return pending_.size(); }
  std::size_t waitingEvents() const { return events_.size(); }

 private:
  struct Params;
  enum class Status : std::uint8_t { kComplete, kIncomplete };
  struct Parsed {
    Status status;
    std::size_t length;  // bytes taken (kComplete)
  };

  // Decodes one token at the start of `s` (never empty).
  Parsed ParseOne(std::string_view s);
  Parsed ParseEsc(std::string_view s);
  Parsed ParseCsi(std::string_view s);
  Parsed ParseSs3(std::string_view s);
  Parsed ParseX10Mouse(std::string_view s);
  Parsed ParseUtf8(std::string_view s);
  void DispatchCsi(char prefix, const Params& p, char final);
  void ControlByte(std::uint8_t b);
  void LetterKey(const Params& p, char final);
  void TildeKey(const Params& p, char final);
  void SgrMouse(const Params& p, char final);
  void KittyKey(const Params& p);
  void KittyModifierKey(int code, int event);
  void MouseButtonEvent(int button, bool pressed, bool motion, int col, int row);
  void ReconcileModifiers(int mods);

  void Emit(const InputEvent& e);
  void EmitKey(KeyWord k, std::uint8_t eventShift = 0);
  void DropPending();
  void KeepPending(std::string_view tail);
  // Whether a control sequence of this length is acted on (not too long).
  bool Decodes(std::size_t sequenceLength) const;
  std::uint64_t DeadlineOf(std::uint64_t since) const;

  std::uint64_t timeoutMs_;
  bool rxvtFunctionKeys_ = false;
  std::string pending_;             // an unfinished sequence
  std::uint64_t pendingSince_ = 0;  // when its first byte arrived
  bool overlong_ = false;           // pending_ stands for a longer sequence: it gives nothing
  bool muted_ = false;              // decoding the end of an overlong sequence
  std::deque<InputEvent> events_;
  unsigned held_ = 0;      // ShiftState bits of the modifier keys known to be held
  unsigned heldCtrl_ = 0;  // left (1) and right (2) Ctrl, Alt: each side on its own
  unsigned heldAlt_ = 0;
  bool leftButton_ = false, rightButton_ = false;
  TerminalReplies replies_;
};

}  // namespace vexo::platform
