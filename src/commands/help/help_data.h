#pragma once
// The built-in help block of vexo, compiled from help/vexo_help.txt by helpc
// at build time (format: kit/help_block.h).

#include <cstddef>
#include <cstdint>

namespace vexo {

extern const std::uint8_t HelpData[];
extern const std::size_t HelpDataSize;

}  // namespace vexo
