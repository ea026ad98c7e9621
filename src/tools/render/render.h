#pragma once
// `vexo --render`: a headless run of the real program. The document is opened
// on the playback console, the keys are played one by one (each once the
// program is idle again, windows drawn and animations done, on a virtual
// clock), and the final 80x25 screen is written as text or as a PNG.
//
// Exit codes: 0 the screen was written; 1 it could not be (no font, a file
// that cannot be written); 64 a key name that is not known. A program that
// ends before every key was played writes the screen it showed last and says
// how many keys were left.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/dos/text_encoding.h"
#include "platform/memory/stack_meter.h"

namespace vexo::render {

struct RenderOptions {
  std::string document;
  std::string keys;                // key names, blank-separated
  std::optional<std::string> png;  // the PNG file; none: text on the standard output
  bool plain = false;              // text without colours
  int scale = 1;
  bool restricted = false;
  std::size_t heapSize = 0;  // 0: the default
  platform::EncodingChoice encoding = platform::EncodingChoice::kDetect;
  std::string fontPath;  // empty: the installed VGA font
};

int RunRender(const RenderOptions& options, platform::StackMeter& stack);

}  // namespace vexo::render
