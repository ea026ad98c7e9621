#pragma once
// The suite's residents and their hot keys: every program of the suite checks
// these in its keyboard path. A hot key word is the BIOS shift bits (Right
// Shift 0x01, Left Shift 0x02, Ctrl 0x04, Alt 0x08) << 8 | the key's scan code.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/input/keys.h"

namespace vexo::platform {

struct ResidentHotKey {
  std::string_view ident;
  std::uint16_t hotKey;
};

// The snapshot utility: Ctrl + Right Shift + C.
inline constexpr std::string_view kSnapshotIdent = "CGAPel";
inline constexpr std::uint16_t kSnapshotHotKey = 0x052E;

inline constexpr ResidentHotKey kResidentHotKeys[] = {{kSnapshotIdent, kSnapshotHotKey}};

// True when the key with this shift state is `hotKey`: the low four shift
// bits exactly as given (so Left Shift or Alt held as well is another key)
// and the key's scan code.
inline bool IsHotKey(std::uint16_t hotKey, KeyWord key, ShiftState shift) {
  return (shift.bits & 0x0F) == (hotKey >> 8) && key.scan == (hotKey & 0xFF);
}

}  // namespace vexo::platform
