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
// the program's screen and current directory; for any other key the
// residents are told that this program has the keyboard (for `cgasnap
// --snap`). Where no resident listens, every key goes to the program.
class HotKeyRelay final : public KeyboardHook {
 public:
  using ScreenSource = std::function<VideoState()>;
  HotKeyRelay(std::string directory, ScreenSource screen);

  bool TakeKey(KeyWord key, ShiftState shift) override;
  // Tells the residents this program has the keyboard with its screen now.
  void NoteFocus();

 private:
  std::string directory_;
  ScreenSource screen_;
};

}  // namespace vexo::platform
