#pragma once
// SpeakerUnit: the PC speaker as the programs drive it, at the level of the
// hardware ports. Port 0x61 carries the gate of timer channel 2 (bit 0) and the
// connection of the timer to the speaker (bit 1); port 0x43 selects how channel
// 2 is loaded and port 0x42 takes its divisor, low byte then high byte. The
// speaker sounds while both bits are set and a divisor is loaded, at
// 1193180 div divisor hertz. After every operation the unit tells the Speaker
// what the ports now make it do.
//
// It also waits whole milliseconds and plays the four short tunes and the pip.
// Waits run on the clock it is given (the real one, or the headless console's
// virtual one in tests): there is no busy loop to calibrate.
//
// Call order: construct, CalibrateDelay once at start-up, then any operations.
// Every tune and the pip leave the speaker off. The speaker and the clock
// outlive the unit.

#include <cstdint>

#include "platform/sound/millisecond_clock.h"
#include "platform/sound/speaker.h"

namespace vexo::platform {

class SpeakerUnit {
 public:
  static constexpr std::uint32_t kTimerClockHz = 1193180;

  SpeakerUnit(Speaker& speaker, MillisecondClock& clock);
  SpeakerUnit(const SpeakerUnit&) = delete;
  SpeakerUnit& operator=(const SpeakerUnit&) = delete;

  // The unit's start-up. The waits use a real millisecond clock, so there is
  // no loop speed to measure; it only leaves the speaker off.
  void CalibrateDelay();
  // Waits `ms` milliseconds; nothing for 0. Waits that follow each other keep
  // their total length: a wait that starts within a quarter of a millisecond
  // of the end of the one before counts from that end, so that the overshoot
  // of each sleep does not add up over a run of short steps.
  void WaitMs(std::uint16_t ms);
  // Starts a square wave of `hz` hertz (from 19 Hz up; 0 is a broken
  // precondition and aborts).
  void SpeakerOn(std::uint16_t hz);
  void SpeakerOff();
  // SpeakerOn, WaitMs, SpeakerOff.
  void Tone(std::uint16_t hz, std::uint16_t ms);

  // The tunes.
  void PlayUpSound();      // 400 to 2400 Hz in steps of 200, 50 ms each
  void PlayDownSound();    // the same notes falling
  void PlayArcadeSound();  // five times 100 Hz then a quick run from 1000 to 2000 Hz
  void PlayTapsSound();    // the bugle call
  // The short confirmation pip: 80 times (2000 Hz, wait 1 ms), then silence.
  void PlayPip();

  // --- the ports, as the hardware would read them back ---
  std::uint8_t Port61() const { return port61_; }
  // The divisor loaded into channel 2 (0 stands for 65536).
  std::uint16_t Divisor() const { return divisor_; }
  // True while the speaker sounds.
  bool Sounding() const;
  // The frequency the loaded divisor gives.
  std::uint16_t FrequencyHz() const;

  MillisecondClock& clock() { return clock_; }

 private:
  void OutPort(std::uint16_t port, std::uint8_t value);
  std::uint8_t InPort(std::uint16_t port) const;
  // Tells the speaker what the ports make it do now.
  void Drive();

  Speaker& speaker_;
  MillisecondClock& clock_;
  std::uint8_t port61_ = 0;
  std::uint8_t mode_ = 0;  // last value written to port 0x43
  std::uint16_t divisor_ = 0;
  bool loaded_ = false;  // a full divisor has been written since the mode
  bool awaitingHighByte_ = false;
  std::uint64_t waitEndsAtUs_ = 0;  // where the last wait ended, on the clock
  bool waited_ = false;
};

}  // namespace vexo::platform
