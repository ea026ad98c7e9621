#pragma once
// Key tables of the kit's components: a keyboard word names an action either
// as an extended key (character 0) by its scan code, or as a character key by
// its character whatever its scan code.

#include <cstdint>
#include <optional>
#include <span>

namespace vexo::platform {

// An extended key comes with character 0 and names itself by its scan code.
inline bool IsExtended(std::uint16_t word) { return (word & 0xFF) == 0; }

template <typename Action>
struct KeyBinding {
  bool extended;
  std::uint8_t code;
  Action action;
};

template <typename Action>
std::optional<Action> LookUpKey(std::span<const KeyBinding<Action>> table, std::uint16_t word) {
  const bool extended = IsExtended(word);
  const auto code = static_cast<std::uint8_t>(extended ? word >> 8 : word & 0xFF);
  for (const KeyBinding<Action>& k : table) {
    if (k.extended == extended && k.code == code) return k.action;
  }
  return std::nullopt;
}

}  // namespace vexo::platform
