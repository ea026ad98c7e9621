#pragma once
// Writing an image as a PNG (libpng): the CGA screen's palette image, or the
// text screen's RGB picture.

#include <string>

#include "platform/graphics/cga_render.h"
#include "platform/video/text_pixels.h"

namespace vexo::platform {

// Writes the image to `path` (replacing a file there), whole or not at all:
// a file whose writing fails (a full disk, a file size limit) is removed
// again. A FIFO without a reader is refused at once, never waited on
// (platform/in_place_file.h). False, with the reason in `error`, when the
// file cannot be written.
bool WritePng(const std::string& path, const IndexedImage& image, std::string* error);
// The same for an RGB picture, 8 bits a colour.
bool WritePng(const std::string& path, const Picture& picture, std::string* error);

}  // namespace vexo::platform
