// The help block reader on arbitrary bytes (a block file given with
// --help-file): it must refuse or accept without reading outside the block,
// and every text of an accepted block must decode within its largest size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "kit/help_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace help = vexo::platform::help;
  std::span<const std::uint8_t> bytes(data, size);
  help::Block block;
  if (help::ReadBlock(bytes, block) != help::ReadError::kNone) return 0;
  std::string buffer(static_cast<std::size_t>(block.largestTopic), '\0');
  for (int topic = 1; topic <= block.topicCount; ++topic) {
    if (!help::Decompress(help::StoredText(bytes, block, topic), block.table, buffer)) std::abort();
  }
  return 0;
}
