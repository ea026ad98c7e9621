#include "platform/sound/speaker_unit.h"

#include <cstdio>
#include <cstdlib>

namespace vexo::platform {
namespace {

constexpr std::uint16_t kPortB = 0x61;  // keyboard controller port B
constexpr std::uint16_t kTimerMode = 0x43;
constexpr std::uint16_t kTimerChannel2 = 0x42;
constexpr std::uint8_t kGateAndSpeaker = 0x03;
// Channel 2, low byte then high byte, mode 3 (square wave), binary counting.
constexpr std::uint8_t kChannel2SquareWave = 0xB6;

struct Note {
  std::uint16_t hz;  // 0: a rest
  std::uint16_t ms;
};

// The bugle call: each note a Tone, each rest a wait with the speaker off.
// clang-format off
constexpr Note kTaps[] = {
    {400, 150}, {0, 50}, {400, 50}, {0, 50}, {550, 700}, {0, 50},
    {400, 150}, {0, 50}, {550, 50}, {0, 50}, {700, 700},
};
// clang-format on

constexpr int kPipSteps = 80;
constexpr std::uint16_t kPipHz = 2000;

}  // namespace

SpeakerUnit::SpeakerUnit(Speaker& speaker, MillisecondClock& clock)
    : speaker_(speaker), clock_(clock) {}

void SpeakerUnit::CalibrateDelay() {
  OutPort(kPortB, InPort(kPortB) & ~kGateAndSpeaker);
  Drive();
}

void SpeakerUnit::WaitMs(std::uint16_t ms) {
  if (ms == 0) return;
  // A sleep overshoots by some tens of microseconds; a wait that starts later
  // than this after the last one is on its own.
  constexpr std::uint64_t kCarryUs = 250;
  std::uint64_t now = clock_.NowUs();
  // Carry on from where the last wait ended when it ended just now, so that a
  // run of short waits keeps its total length.
  bool carryOn = waited_ && now >= waitEndsAtUs_ && now <= waitEndsAtUs_ + kCarryUs;
  std::uint64_t start = carryOn ? waitEndsAtUs_ : now;
  std::uint64_t end = start + std::uint64_t{ms} * 1000;
  if (end > now) clock_.SleepUs(end - now);
  waitEndsAtUs_ = end;
  waited_ = true;
}

void SpeakerUnit::SpeakerOn(std::uint16_t hz) {
  if (hz == 0) {
    std::fputs("SpeakerOn: a frequency of 0 Hz\n", stderr);
    std::abort();
  }
  std::uint32_t divisor = kTimerClockHz / hz;
  OutPort(kPortB, InPort(kPortB) | kGateAndSpeaker);
  OutPort(kTimerMode, kChannel2SquareWave);
  OutPort(kTimerChannel2, static_cast<std::uint8_t>(divisor & 0xFF));
  OutPort(kTimerChannel2, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
  Drive();
}

void SpeakerUnit::SpeakerOff() {
  OutPort(kPortB, InPort(kPortB) & ~kGateAndSpeaker);
  Drive();
}

void SpeakerUnit::Tone(std::uint16_t hz, std::uint16_t ms) {
  SpeakerOn(hz);
  WaitMs(ms);
  SpeakerOff();
}

void SpeakerUnit::PlayUpSound() {
  for (std::uint16_t i = 2; i <= 12; ++i) Tone(static_cast<std::uint16_t>(200 * i), 50);
}

void SpeakerUnit::PlayDownSound() {
  for (std::uint16_t i = 12; i >= 2; --i) Tone(static_cast<std::uint16_t>(200 * i), 50);
}

void SpeakerUnit::PlayArcadeSound() {
  for (int pass = 0; pass < 5; ++pass) {
    SpeakerOn(100);
    WaitMs(100);
    for (std::uint16_t j = 10; j <= 20; ++j) {
      SpeakerOn(static_cast<std::uint16_t>(100 * j));
      WaitMs(10);
    }
  }
  SpeakerOff();
}

void SpeakerUnit::PlayTapsSound() {
  for (const Note& note : kTaps) {
    if (note.hz == 0) {
      WaitMs(note.ms);
    } else {
      Tone(note.hz, note.ms);
    }
  }
}

void SpeakerUnit::PlayPip() {
  for (int i = 0; i < kPipSteps; ++i) {
    SpeakerOn(kPipHz);
    WaitMs(1);
  }
  SpeakerOff();
}

bool SpeakerUnit::Sounding() const {
  return (port61_ & kGateAndSpeaker) == kGateAndSpeaker && loaded_;
}

std::uint16_t SpeakerUnit::FrequencyHz() const {
  std::uint32_t divisor = divisor_ == 0 ? 0x10000 : divisor_;
  return static_cast<std::uint16_t>(kTimerClockHz / divisor);
}

void SpeakerUnit::OutPort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case kPortB: port61_ = value; break;
    case kTimerMode:
      // A new mode word stops the channel until its divisor is written.
      mode_ = value;
      loaded_ = false;
      awaitingHighByte_ = false;
      break;
    case kTimerChannel2:
      if (!awaitingHighByte_) {
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
        awaitingHighByte_ = true;
      } else {
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
        awaitingHighByte_ = false;
        loaded_ = mode_ == kChannel2SquareWave;
      }
      break;
    default: break;
  }
}

std::uint8_t SpeakerUnit::InPort(std::uint16_t port) const { return port == kPortB ? port61_ : 0; }

void SpeakerUnit::Drive() {
  if (Sounding()) {
    speaker_.On(FrequencyHz());
  } else {
    speaker_.Off();
  }
}

}  // namespace vexo::platform
