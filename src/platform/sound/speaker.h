#pragma once
// Speaker: the PC speaker as the program drives it, a square wave of a given
// frequency that sounds until it is turned off or given another frequency.
// Waiting between tones is not the speaker's business: the speaker unit waits
// on a clock (speaker_unit.h), so that tests run on a virtual one.
//
// Call order: any number of On / Off calls, in any order; On with a new
// frequency replaces the tone that sounds. Off when silent changes nothing.

#include <cstdint>
#include <vector>

#include "platform/sound/millisecond_clock.h"

namespace vexo::platform {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Starts (or changes to) a tone of `hz` hertz. `hz` is never 0.
  virtual void On(std::uint16_t hz) = 0;
  // Silences the speaker.
  virtual void Off() = 0;
};

// A speaker that makes no sound: for machines without an audio device.
class SilentSpeaker final : public Speaker {
 public:
  void On(std::uint16_t) override {}
  void Off() override {}
};

// The speaker of the tests: records every tone and silence with the time of
// the clock at which it came.
class RecordingSpeaker final : public Speaker {
 public:
  struct Event {
    std::uint16_t hz = 0;    // 0 for silence
    std::uint64_t atMs = 0;  // the clock's time
    friend bool operator==(const Event&, const Event&) = default;
  };

  explicit RecordingSpeaker(MillisecondClock& clock) : clock_(clock) {}

  void On(std::uint16_t hz) override { events_.push_back(Event{hz, clock_.NowMs()}); }
  void Off() override { events_.push_back(Event{0, clock_.NowMs()}); }

  const std::vector<Event>& events() const { return events_; }
  void Clear() { events_.clear(); }
  // True when the last event left the speaker sounding.
  bool Sounding() const { return !events_.empty() && events_.back().hz != 0; }

 private:
  MillisecondClock& clock_;
  std::vector<Event> events_;
};

}  // namespace vexo::platform
