#pragma once
// Writing an indexed image as a palette PNG (libpng).

#include <string>

#include "platform/graphics/cga_render.h"

namespace vexo::platform {

// Writes `image` to `path` (replacing a file there), whole or not at all: a
// file whose writing fails (a full disk, a file size limit) is removed
// again. A FIFO without a reader is refused at once, never waited on. False,
// with the reason in `error`, when the file cannot be written.
bool WritePng(const std::string& path, const IndexedImage& image, std::string* error);

}  // namespace vexo::platform
