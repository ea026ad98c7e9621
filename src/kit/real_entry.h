#pragma once
// The kit's real-number entry: a prompt and, right after it, a line-editor
// field that starts with the current value. An entry that is not a number, or
// lies outside the accepted range, is refused: the refusal stands on the
// prompt's row until a key is pressed, and the entry is edited again.
//
// Call order: EditReal draws the prompt and the field, runs until a valid
// number is accepted or the entry is cancelled, and leaves both on screen
// (the caller restores what was under them).

#include <cstdint>
#include <optional>
#include <string_view>

#include "kit/line_editor.h"
#include "kit/window_kit.h"

namespace vexo::platform {

inline constexpr std::string_view kInvalidNumber = "Invalid number. Press any key...";

struct RealEntryLayout {
  int row = 1;  // screen row of the prompt and the field
  int col = 1;  // screen column of the prompt's first character
  std::string_view prompt;
  std::uint8_t promptAttr = 0x07;
  std::uint8_t fieldAttr = 0x1F;
  int fieldWidth = 8;  // the field starts right after the prompt
  int maxLength = 7;
  int decimals = 5;  // of the starting value
  double lowest = 0.0, highest = 0.0;
  bool mouse = true;
};

// The starting text of the field: `value` with `decimals` decimals, with fewer
// when that would not fit in `maxLength` characters.
Str255 RealEntryText(double value, int decimals, int maxLength);

// A decimal number: optional sign, digits with an optional point, an optional
// exponent; nothing else (no blanks, no "inf" or "nan").
std::optional<double> ParseReal(std::string_view text);

// True when a number in lowest..highest was accepted: `value` is then that
// number. False when cancelled (Esc, the right mouse button): `value` stays.
bool EditReal(WindowKit& kit, const RealEntryLayout& layout, double& value);

}  // namespace vexo::platform
