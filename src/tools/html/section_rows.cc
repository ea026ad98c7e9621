/*
 * Splits gathered blocks back into lines by their length bytes and passes each to the sink; a
 * section that never handed a block over is written on the calling thread.
 */
#include "tools/html/section_rows.h"

namespace vexo::html {

SectionRows::SectionRows(RowSink& sink)
    : sink_(sink),
      pipe_(kWaiting, kBlockBytes, [this](std::string_view block) { WriteBlock(block); }) {}

void SectionRows::WriteBlock(std::string_view block) {
  for (std::size_t at = 0; at < block.size();) {
    const auto length = static_cast<unsigned char>(block[at]);
    sink_.Row(block.substr(at + 1, length));
    // A block holding 2, a, b, 0 gives "ab", then an empty line.
    at += 1 + length;
  }
}

void SectionRows::Finish() {
  if (!pipe_.started()) {
    // One block: written here.
    WriteBlock(pipe_.filling());
    pipe_.filling().clear();
    return;
  }
  if (!pipe_.filling().empty()) pipe_.Hand();
  pipe_.Finish();
}

}  // namespace vexo::html
