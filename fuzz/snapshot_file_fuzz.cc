// Fuzzes the readers of files from outside: a snapshot for `cgasnap --png`
// and the PSF console font of the graphics text. Checked: no crash or
// undefined behaviour (the sanitizers); a snapshot is accepted only at its
// exact size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/graphics/font8x8.h"
#include "snapshot/capture.h"
#include "snapshot/snapshot_png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (vexo::snapshot::ReadSnapshot(bytes, nullptr) && size != vexo::snapshot::kSnapshotFileSize)
    std::abort();
  (void)vexo::platform::ParsePsfFont(bytes);
  return 0;
}
