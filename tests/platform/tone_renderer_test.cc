// The speaker's samples on a virtual clock: tones made at given times, and a
// device that asks for its buffers regularly, irregularly or after a stall.
// Every figure is a count of samples written, so nothing here depends on how
// busy the machine is.
#include "platform/sound/tone_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vexo::platform {
namespace {

constexpr int kRate = 44100;
constexpr int kBuffer = 256;
constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kLatencyNs = 30 * kMs;
constexpr std::int64_t kBufferNs = std::int64_t{kBuffer} * 1'000'000'000 / kRate;

// One stretch of sound: where it starts, how many samples, and how often the
// wave changes sign in it.
struct Burst {
  std::size_t start = 0, samples = 0, signChanges = 0;
};

std::vector<Burst> Bursts(const std::vector<std::int16_t>& pcm) {
  std::vector<Burst> out;
  for (std::size_t i = 0; i < pcm.size();) {
    if (pcm[i] == 0) {
      ++i;
      continue;
    }
    Burst b{i, 0, 0};
    for (; i < pcm.size() && pcm[i] != 0; ++i) {
      if (i > b.start && (pcm[i] > 0) != (pcm[i - 1] > 0)) ++b.signChanges;
    }
    b.samples = i - b.start;
    out.push_back(b);
  }
  return out;
}

// Renders `total` samples in buffers asked for at callAt(k) (the k-th buffer),
// each given the events made up to that moment.
std::vector<std::int16_t> Play(const std::vector<ToneEvent>& events,
                               const std::function<std::int64_t(int)>& callAt, std::size_t total) {
  ToneRenderer renderer(kRate, kLatencyNs);
  std::vector<std::int16_t> pcm(total);
  std::size_t next = 0;
  for (int k = 0; static_cast<std::size_t>(k) * kBuffer < total; ++k) {
    const std::int64_t now = callAt(k);
    std::vector<ToneEvent> arrived;
    while (next < events.size() && events[next].atNs <= now) arrived.push_back(events[next++]);
    std::span<std::int16_t> buffer(pcm.data() + static_cast<std::size_t>(k) * kBuffer, kBuffer);
    renderer.Render(buffer, now, arrived);
  }
  return pcm;
}

// The pip (80 steps of 2000 Hz, 1 ms each, then silence) made at `at`.
void AddPip(std::vector<ToneEvent>& events, std::int64_t at) {
  for (int i = 0; i < 80; ++i) events.push_back(ToneEvent{2000, at + i * kMs});
  events.push_back(ToneEvent{0, at + 80 * kMs});
}

// A tone of `ms` made at `at`.
void AddTone(std::vector<ToneEvent>& events, std::uint16_t hz, std::int64_t at, int ms) {
  events.push_back(ToneEvent{hz, at});
  events.push_back(ToneEvent{0, at + ms * kMs});
}

// Samples a stretch from a to b on the clock takes, as the renderer counts.
std::size_t SamplesBetween(std::int64_t a, std::int64_t b, std::int64_t origin) {
  return static_cast<std::size_t>((b + kLatencyNs - origin) * kRate / 1'000'000'000 -
                                  (a + kLatencyNs - origin) * kRate / 1'000'000'000);
}

TEST(ToneRenderer, ToneLengthsAreThoseHeldWhateverTheDeviceDoes) {
  std::vector<ToneEvent> events;
  AddPip(events, 10 * kMs);
  AddTone(events, 1000, 150 * kMs, 3);
  AddTone(events, 440, 400 * kMs, 50);
  const std::vector<std::size_t> held = {SamplesBetween(10 * kMs, 90 * kMs, 0),
                                         SamplesBetween(150 * kMs, 153 * kMs, 0),
                                         SamplesBetween(400 * kMs, 450 * kMs, 0)};
  // 80 ms, 3 ms and 50 ms at 44100 Hz.
  EXPECT_EQ(held, (std::vector<std::size_t>{3528, 132, 2205}));

  std::uint32_t seed = 12345;
  const auto jitter = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int64_t>((seed >> 8) % (15 * kMs));
  };
  std::vector<std::int64_t> jittered(400);
  for (std::size_t k = 0; k < jittered.size(); ++k) {
    jittered[k] = static_cast<std::int64_t>(k) * kBufferNs + jitter();
    if (k > 0) jittered[k] = std::max(jittered[k], jittered[k - 1]);
  }
  struct Device {
    const char* name;
    std::function<std::int64_t(int)> callAt;
  } devices[] = {
      {"regular", [](int k) { return k * kBufferNs; }},
      // Late by up to 15 ms each time, never out of order.
      {"irregular", [&](int k) { return jittered[static_cast<std::size_t>(k)]; }},
      // Stalls for 200 ms in the middle of the pip, then goes on at its pace:
      // it lags behind the clock from then on and catches up in a silence.
      {"stalled", [](int k) { return k * kBufferNs + (k >= 8 ? 200 * kMs : 0); }},
      // Asks for four buffers at a time, as some sound servers do.
      {"in bursts", [](int k) { return (k / 4) * 4 * kBufferNs; }},
  };
  for (const Device& d : devices) {
    std::vector<Burst> bursts = Bursts(Play(events, d.callAt, 400 * kBuffer));
    ASSERT_EQ(bursts.size(), 3u) << d.name;
    for (std::size_t i = 0; i < bursts.size(); ++i) {
      EXPECT_NEAR(static_cast<double>(bursts[i].samples), static_cast<double>(held[i]), 1)
          << d.name << ", tone " << i;
    }
    // 2000 Hz for 80 ms: 320 half waves.
    EXPECT_NEAR(static_cast<double>(bursts[0].signChanges), 319, 1) << d.name;
  }
}

TEST(ToneRenderer, AToneStartsALatencyAfterItWasMade) {
  std::vector<ToneEvent> events;
  AddTone(events, 1000, 0, 10);
  std::vector<Burst> bursts = Bursts(Play(
      events, [](int k) { return k * kBufferNs; }, 8192));
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_EQ(bursts[0].start, static_cast<std::size_t>(kLatencyNs * kRate / 1'000'000'000));
}

TEST(ToneRenderer, ATuneOfStepsWithoutSilenceIsOneStretch) {
  // The arcade run: the speaker goes from note to note without a silence.
  std::vector<ToneEvent> events;
  for (int j = 10; j <= 20; ++j) {
    events.push_back(ToneEvent{static_cast<std::uint16_t>(100 * j), (j - 10) * 10 * kMs});
  }
  events.push_back(ToneEvent{0, 110 * kMs});
  std::vector<Burst> bursts = Bursts(Play(
      events, [](int k) { return k * kBufferNs; }, 16384));
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_EQ(bursts[0].samples, SamplesBetween(0, 110 * kMs, 0));
}

}  // namespace
}  // namespace vexo::platform
