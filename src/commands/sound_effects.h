#pragma once
// The sound effects of SOUND: buttons, on the speaker unit. The four tunes are
// the unit's; the others are made here of its tones and millisecond waits;
// BEEP rings the console's bell.
//
// PHONE, ALERT, COMPUTER and SIREN repeat until a key is pressed. The keyboard
// is tested (not read) once after each whole pass; the key found is read and
// dropped, an extended key whole, so that it does not reach the command loop.
//
// Every effect leaves the speaker off (BEEP does not touch it). While an
// effect plays nothing else happens.

#include <cstdint>
#include <random>

#include "platform/machine.h"
#include "platform/sound/speaker_unit.h"

namespace vexo {

class SoundEffects {
 public:
  // The alarm's steps run without waits of their own; each lasts this long,
  // so that the 35 220 steps take about 3.5 seconds, as on the machines the
  // effect was made for (it waits 1 ms after every tenth step).
  static constexpr int kAlarmStepsPerMs = 10;

  SoundEffects(platform::SpeakerUnit& speaker, platform::Machine& machine);

  // Plays the effect of a button's `sound` number; 0 and unknown numbers
  // play nothing.
  void Play(std::uint8_t sound);

  void PlayAlarm();     // five times up, down, up and down between 1760 and 3520 Hz
  void PlayPip();       // 2000 Hz for 80 ms
  void PlayPhone();     // rings (100 pulses of 1200 Hz, then 800 ms pause) until a key
  void PlayAlert();     // sweeps 450 to 720 Hz, 3 ms a step, pause 500 ms, until a key
  void PlayComputer();  // random tones of 200 to 399 Hz, 90 ms on, 50 ms off, until a key
  void PlaySiren();     // rises 500 to 2000 Hz and falls back, 1 ms a step, until a key
  void PlayBeep();      // the console's bell

 private:
  // True (the key read and dropped) when a key is waiting.
  bool TakeKey();
  void AlarmSweep(int from, int to, int& steps);

  platform::SpeakerUnit& speaker_;
  platform::Machine& machine_;
  std::minstd_rand random_;
};

}  // namespace vexo
