#pragma once
// The side of the suite's programs: asking a resident to act, and the hot-key
// check of their keyboard path.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/cga_memory.h"
#include "platform/input/keyboard_hook.h"
#include "platform/resident/resident_protocol.h"
#include "platform/sound/millisecond_clock.h"

namespace vexo::platform {

struct ResidentCall {
  RequestKind kind = RequestKind::kCapture;
  VideoState video;
  bool sendDirectory = false;  // hand over the current directory
  int replyTimeoutMs = -1;     // negative: do not wait for the answer
};

enum class CallResult : std::uint8_t { kSent, kAnswered, kNotResident, kFailed };

struct CallOutcome {
  CallResult result = CallResult::kFailed;
  ReplyCode reply = ReplyCode::kBadRequest;  // kAnswered
  std::string error;
};

// Sends one request to the resident `ident` in `directory`.
CallOutcome CallResident(const std::string& directory, std::string_view ident,
                         const ResidentCall& call);

// The hot-key check of a suite program's keyboard path. For a registered hot
// key whose resident listens, the key is taken and the resident is handed
// the program's screen and current directory at once; any other key reaches
// the program. Where no resident listens, every key goes to the program.
//
// The residents also learn which program has the keyboard (for `cgasnap
// --snap`), by a focus note: NoteFocus sends one now (the program starts,
// comes back from a child, or its terminal reports that the focus came back;
// a kFocusIn event does the same); while keys or mouse events arrive, one
// goes at most once every kActivityNoteMs of `clock`, so that a resident
// neither hears of every keystroke nor misses a program driven by the mouse.
class HotKeyRelay final : public KeyboardHook {
 public:
  static constexpr std::uint64_t kActivityNoteMs = 1000;
  using ScreenSource = std::function<VideoState()>;
  // `clock` outlives the relay.
  HotKeyRelay(std::string directory, ScreenSource screen, MillisecondClock& clock);

  bool TakeKey(KeyWord key, ShiftState shift) override;
  void SeeEvent(const InputEvent& e) override;
  // Tells the residents this program has the keyboard with its screen now.
  void NoteFocus();

 private:
  // A focus note, unless one went less than kActivityNoteMs ago.
  void NoteActivity();

  std::string directory_;
  ScreenSource screen_;
  MillisecondClock& clock_;
  std::optional<std::uint64_t> lastNoteMs_;
};

}  // namespace vexo::platform
