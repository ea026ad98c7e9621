#pragma once
// ToneRenderer: the speaker's square wave, sample by sample, from tones and
// silences stamped with the clock when the program made them. An event made
// at time t is played at the sample that stands for t plus a fixed latency,
// so a tone lasts as many samples as the program held it, whatever the size
// of the buffers the device asks for and however irregularly it asks.
//
// The samples are tied to the clock afresh whenever the speaker is idle. A
// device that falls behind the clock is caught up during a silence (or at
// once when the lag passes a second); an event that arrives after its sample
// has gone by plays at once, and the events after it keep their distances.
//
// Call order: Render from one thread (the device's), in order, with the
// events that arrived since the last call. It holds no lock and no device:
// the owner hands the events over.

#include <cstdint>
#include <deque>
#include <span>

namespace vexo::platform {

struct ToneEvent {
  std::uint16_t hz = 0;   // 0: silence
  std::int64_t atNs = 0;  // when the program made it, on the clock Render is given
};

class ToneRenderer {
 public:
  static constexpr std::int16_t kAmplitude = 6000;

  ToneRenderer(int rate, std::int64_t latencyNs) : rate_(rate), latencyNs_(latencyNs) {}

  // Fills `out` with the next samples; `nowNs` is the clock at this call and
  // `arrived` the events made since the last one, in the order made.
  void Render(std::span<std::int16_t> out, std::int64_t nowNs, std::span<const ToneEvent> arrived);

  // Samples written so far.
  std::uint64_t rendered() const { return rendered_; }

 private:
  // The sample at which an event made at `atNs` is played.
  std::int64_t SampleOf(std::int64_t atNs) const {
    return (atNs + latencyNs_ - originNs_) * rate_ / 1'000'000'000;
  }
  std::int64_t NsOf(std::int64_t samples) const { return samples * 1'000'000'000 / rate_; }

  int rate_;
  std::int64_t latencyNs_;
  std::deque<ToneEvent> queue_;
  std::uint64_t rendered_ = 0;  // samples written so far
  std::int64_t originNs_ = 0;   // the clock's time of sample 0
  bool anchored_ = false;
  std::uint16_t hz_ = 0;
  double phase_ = 0;
};

}  // namespace vexo::platform
