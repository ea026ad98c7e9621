#pragma once
// Turning a snapshot file into a PNG. The file does not record the screen's
// mode: it is read as the two-colour 640x200 mode unless told otherwise.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/cga_memory.h"

namespace vexo::snapshot {

// The screen memory a snapshot file holds; nothing, with the reason, for a
// file that is not one.
std::optional<platform::CgaMemory> ReadSnapshot(std::string_view bytes, std::string* error);

// Reads `in` and writes `out` as a PNG of the screen in `biosMode` (4, 5 or
// 6). False with the reason in `error`.
bool SnapshotToPng(const std::string& in, const std::string& out, std::uint8_t biosMode,
                   std::string* error);

}  // namespace vexo::snapshot
