#pragma once
// The resident snapshot: CaptureScreen, run by the resident manager after the
// hot key, writes the CGA screen of the program in front into the next file
// CGAIMAGE.NNN of that program's directory.
//
// The file, 16023 bytes: 00 00 02; the length of the first get-image block
// (rows 0 to 175) as a signed 32-bit number, 14086; that block; minus the
// length of the second block (rows 176 to 199), -1926; that block. Each block
// is taken into the capture buffer and written from there, two bytes after
// its rows included (whatever the buffer holds there).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/graphics.h"
#include "platform/resident/resident_manager.h"
#include "platform/sound/speaker_unit.h"

namespace vexo::snapshot {

inline constexpr std::size_t kCaptureBufferSize = 64004;
inline constexpr std::size_t kSnapshotFileSize = 16023;
inline constexpr int kFirstBlockRows = 176;

// The file names handed out: CGAIMAGE.001 up to .999, then .000, .001 again.
class ImageNames {
 public:
  std::string NextImageName();
  std::int16_t counter() const { return imageCounter_; }
  void set_counter(std::int16_t c) { imageCounter_ = c; }

 private:
  std::int16_t imageCounter_ = 0;
};

class SnapshotCapture {
 public:
  // The buffer is taken here and kept (HasBuffer tells whether it could be
  // had); `graphics` has been started (the CGA driver in its 640x200 mode)
  // before the first capture. The signals go to `speaker`.
  SnapshotCapture(platform::Graphics& graphics, platform::SpeakerUnit& speaker);

  bool HasBuffer() const { return buffer_ != nullptr; }

  // The screen of the request into the next file, then the rising tune; on
  // a screen that is not a CGA graphics screen, the arcade run and no file
  // (the number is not used); when the file cannot be written whole, nothing
  // stays under its name and the falling tune sounds (the number is used up).
  platform::PopUpResult CaptureScreen(const platform::PopUpRequest& request);
  ImageNames& names() { return names_; }

 private:
  bool WriteFile(int directoryFd, const std::string& name);

  platform::Graphics& graphics_;
  platform::SpeakerUnit& speaker_;
  ImageNames names_;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

}  // namespace vexo::snapshot
