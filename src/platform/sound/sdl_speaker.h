#pragma once
// SdlSpeaker: the speaker on the machine's sound device through SDL2 audio, a
// square wave rendered sample by sample.
//
// Timing: every On / Off is stamped with the steady clock when it is made, and
// the audio stream plays it a fixed small latency later, at its own sample
// position (ToneRenderer, tone_renderer.h). So a tone lasts exactly as long
// as the program held it (80 steps of "2000 Hz, wait 1 ms" sound as one 80 ms
// tone, a 3 ms step lasts 3 ms), whatever the size of the device's buffers.
//
// The SDL library is loaded and the device opened at the first tone, not
// before, so that starting the program stays fast. Without the library or a
// usable device the speaker stays silent for good; nothing is written to the
// terminal (SDL's and ALSA's complaints go to /dev/null while the device is
// opened and closed).
//
// Call order: any On / Off from one thread; the destructor (or, when the
// program ends through std::exit, an exit hook) lets the tones already made
// finish playing (at most half a second), then closes the device. One open
// speaker per program.

#include <cstdint>
#include <memory>

#include "platform/sound/speaker.h"

namespace vexo::platform {

class SdlSpeaker final : public Speaker {
 public:
  SdlSpeaker();
  ~SdlSpeaker() override;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  void On(std::uint16_t hz) override;
  void Off() override;

  // True once a device has been opened (after the first tone).
  bool DeviceOpen() const;

 private:
  struct Impl;
  // Lets the tones made finish, then closes the device; the speaker is silent after.
  void Close();
  static void CloseOnExit();
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexo::platform
