#include "platform/sound/tone_renderer.h"

namespace vexo::platform {
namespace {

// The longest the sound may lag behind the program before a tone is cut
// short to catch up.
constexpr std::int64_t kMaxLagNs = 1'000'000'000;

}  // namespace

void ToneRenderer::Render(std::span<std::int16_t> out, std::int64_t nowNs,
                          std::span<const ToneEvent> arrived) {
  // While idle, tie sample positions to the clock afresh, so that drift
  // between the device and the clock never builds up across effects.
  if (!anchored_ || (queue_.empty() && hz_ == 0)) {
    originNs_ = nowNs - NsOf(static_cast<std::int64_t>(rendered_));
    anchored_ = true;
  }
  queue_.insert(queue_.end(), arrived.begin(), arrived.end());
  // An event is never due much more than a latency ahead; when it is, the
  // device has fallen behind the clock: catch up, during a silence so that no
  // tone is cut short, or at once when the lag has grown too long to wait.
  if (!queue_.empty()) {
    const std::int64_t latencySamples = latencyNs_ * rate_ / 1'000'000'000;
    const std::int64_t lead = SampleOf(queue_.front().atNs) - static_cast<std::int64_t>(rendered_);
    const bool behind = lead > 2 * latencySamples;
    if (behind && (hz_ == 0 || lead > kMaxLagNs * rate_ / 1'000'000'000)) {
      originNs_ += NsOf(lead - latencySamples);
    }
  }
  const double step = 1.0 / rate_;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto position = static_cast<std::int64_t>(rendered_ + i);
    while (!queue_.empty()) {
      const std::int64_t due = SampleOf(queue_.front().atNs);
      if (due > position) break;
      // A late event (the device fell behind) plays now, and the ones after
      // it keep their distances.
      if (due < position) originNs_ -= NsOf(position - due);
      if (hz_ == 0) phase_ = 0;
      hz_ = queue_.front().hz;
      queue_.pop_front();
    }
    if (hz_ == 0) {
      out[i] = 0;
      continue;
    }
    out[i] = phase_ < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
    phase_ += hz_ * step;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
  rendered_ += out.size();
}

}  // namespace vexo::platform
