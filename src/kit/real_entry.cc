// The kit's real-number entry.

#include "kit/real_entry.h"

#include <charconv>
#include <string>

#include "support/strings.h"

namespace vexo::platform {

namespace {

// std::from_chars would also accept the words inf and nan; allowing no letters but e and E turns
// them away before it is called.
bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

void WritePrompt(WindowKit& kit, const RealEntryLayout& layout) {
  kit.FastWrite(layout.prompt, layout.row, layout.col, layout.promptAttr);
}

// The refusal over the prompt and the field, until a key or button comes.
void ShowRefusal(WindowKit& kit, const RealEntryLayout& layout) {
  // The refusal is cut or padded to the exact cells of prompt and field, so it overwrites both and
  // nothing beyond: a prompt of 10 and a field of 8 show "Invalid number. Pr".
  const std::size_t width = layout.prompt.size() + static_cast<std::size_t>(layout.fieldWidth);
  std::string line(kInvalidNumber.substr(0, width));
  line.resize(width, ' ');
  kit.FastWrite(line, layout.row, layout.col, layout.promptAttr);
  (void)kit.machine().ReadKeyOrButton();
  WritePrompt(kit, layout);
}

}  // namespace

Str255 RealEntryText(double value, int decimals, int maxLength) {
  // Drops one decimal at a time until the text fits: 1234.5 with 5 decimals and room for 7 ends as
  // 1234.50. The form without decimals is returned whatever its length.
  for (int d = decimals; d > 0; --d) {
    Str255 text = RealToText(value, d);
    if (static_cast<int>(text.size()) <= maxLength) return text;
  }
  return RealToText(value, 0);
}

std::optional<double> ParseReal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (!IsNumberChar(c)) return std::nullopt;
  }
  // from_chars takes no leading plus; a second sign after it is no number.
  std::string_view digits = text;
  if (digits.front() == '+') {
    digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Parsing may stop early, so the end must be reached: 1.5e reads as 1.5 with the e left over and
  // is refused.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool EditReal(WindowKit& kit, const RealEntryLayout& layout, double& value) {
  LineEditLayout field;
  field.row = layout.row;
  field.col = layout.col + static_cast<int>(layout.prompt.size());
  field.width = layout.fieldWidth;
  field.maxLength = layout.maxLength;
  field.textAttr = layout.fieldAttr;
  field.controlAttr = layout.fieldAttr;
  field.forceUpper = false;
  field.trim = true;
  field.mouse = layout.mouse;

  WritePrompt(kit, layout);
  Str255 text = RealEntryText(value, layout.decimals, layout.maxLength);
  // A refused entry stays in `text`, so the next round edits what was typed rather than the
  // starting value.
  for (;;) {
    if (!EditLine(kit, field, text)) return false;
    const std::optional<double> number = ParseReal(text.view());
    if (number && *number >= layout.lowest && *number <= layout.highest) {
      value = *number;
      return true;
    }
    ShowRefusal(kit, layout);
  }
}

}  // namespace vexo::platform
