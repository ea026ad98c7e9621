/*
 * Turns a button's sound number into tones, pauses or a bell. Play passes some numbers straight to
 * the speaker unit and the others to the methods below, which block until they finish. The
 * repeating effects share TakeKey as their end test, placed after the pass, so they sound at least
 * once even if a key is already waiting.
 */
#include "commands/sound_effects.h"

#include "viewer/buttons.h"

namespace vexo {
namespace {

constexpr int kAlarmLowHz = 1760, kAlarmHighHz = 3520, kAlarmRounds = 5;
constexpr int kPhoneHz = 1200, kPhonePulses = 100, kPhonePulseMs = 10, kPhonePauseMs = 800;
constexpr int kAlertLowHz = 450, kAlertHighHz = 720, kAlertStepMs = 3, kAlertPauseMs = 500;
constexpr int kComputerBaseHz = 200, kComputerSpreadHz = 200, kComputerOnMs = 90,
              kComputerOffMs = 50;
constexpr int kSirenLowHz = 500, kSirenHighHz = 2000, kSirenStepMs = 1;

std::uint16_t Hz(int f) { return static_cast<std::uint16_t>(f); }

}  // namespace

SoundEffects::SoundEffects(platform::SpeakerUnit& speaker, platform::Machine& machine)
    : speaker_(speaker), machine_(machine) {}

void SoundEffects::Play(std::uint8_t number) {
  switch (number) {
    case sound::kUpSound: speaker_.PlayUpSound(); break;
    case sound::kDownSound: speaker_.PlayDownSound(); break;
    case sound::kArcadeSound: speaker_.PlayArcadeSound(); break;
    case sound::kTapsSound: speaker_.PlayTapsSound(); break;
    case sound::kAlarm: PlayAlarm(); break;
    case sound::kPip: PlayPip(); break;
    case sound::kPhone: PlayPhone(); break;
    case sound::kAlert: PlayAlert(); break;
    case sound::kComputer: PlayComputer(); break;
    case sound::kSiren: PlaySiren(); break;
    case sound::kBeep: PlayBeep(); break;
    default: break;
  }
}

bool SoundEffects::TakeKey() {
  if (!machine_.KeyPressed()) return false;
  machine_.ReadKey();  // one keyboard word: an extended key goes whole
  return true;
}

// Both ends are sounded, so a sweep from 1760 to 3520 takes 1761 steps. The caller's counter runs
// on through all 20 sweeps, which keeps the waits evenly spaced: 35220 steps give 3522 waits of 1
// ms.
void SoundEffects::AlarmSweep(int from, int to, int& steps) {
  const int step = from < to ? 1 : -1;
  for (int f = from;; f += step) {
    speaker_.SpeakerOn(Hz(f));
    if (++steps % kAlarmStepsPerMs == 0) speaker_.WaitMs(1);
    // Leaving here, after the tone, includes the last frequency in either direction.
    if (f == to) break;
  }
}

void SoundEffects::PlayAlarm() {
  int steps = 0;
  for (int round = 0; round < kAlarmRounds; ++round) {
    AlarmSweep(kAlarmLowHz, kAlarmHighHz, steps);
    AlarmSweep(kAlarmHighHz, kAlarmLowHz, steps);
    AlarmSweep(kAlarmLowHz, kAlarmHighHz, steps);
    AlarmSweep(kAlarmHighHz, kAlarmLowHz, steps);
  }
  speaker_.SpeakerOff();
}

void SoundEffects::PlayPip() { speaker_.PlayPip(); }

// A pass waits 100 x 10 + 800 = 1800 ms, so a key pressed early in it takes that long to end the
// sound.
void SoundEffects::PlayPhone() {
  do {
    for (int i = 0; i < kPhonePulses; ++i) {
      speaker_.SpeakerOn(Hz(kPhoneHz));
      speaker_.WaitMs(kPhonePulseMs);
      speaker_.SpeakerOff();
    }
    speaker_.WaitMs(kPhonePauseMs);
  } while (!TakeKey());
}

// The sweep has 271 tones, 813 ms of waiting, before the pause.
void SoundEffects::PlayAlert() {
  do {
    for (int f = kAlertLowHz; f <= kAlertHighHz; ++f) {
      speaker_.SpeakerOn(Hz(f));
      speaker_.WaitMs(kAlertStepMs);
    }
    speaker_.SpeakerOff();
    speaker_.WaitMs(kAlertPauseMs);
  } while (!TakeKey());
}

void SoundEffects::PlayComputer() {
  // Both bounds are inclusive, hence the minus one: 200 + 0 to 200 + 199 Hz. The generator is
  // never seeded, so the tones follow the same sequence in each run.
  std::uniform_int_distribution<int> spread(0, kComputerSpreadHz - 1);
  do {
    speaker_.SpeakerOn(Hz(kComputerBaseHz + spread(random_)));
    speaker_.WaitMs(kComputerOnMs);
    speaker_.SpeakerOff();
    speaker_.WaitMs(kComputerOffMs);
  } while (!TakeKey());
}

void SoundEffects::PlaySiren() {
  do {
    for (int f = kSirenLowHz; f <= kSirenHighHz; ++f) {
      // Waiting before the change lets the previous tone last its step; the closing 500 Hz of one
      // pass sounds on into the next.
      speaker_.WaitMs(kSirenStepMs);
      speaker_.SpeakerOn(Hz(f));
    }
    for (int f = kSirenHighHz; f >= kSirenLowHz; --f) {
      speaker_.WaitMs(kSirenStepMs);
      speaker_.SpeakerOn(Hz(f));
    }
  } while (!TakeKey());
  // The passes join without a gap, so the speaker is switched off only here, once a key has ended
  // the loop.
  speaker_.SpeakerOff();
}

void SoundEffects::PlayBeep() { machine_.console().Bell(); }

}  // namespace vexo
