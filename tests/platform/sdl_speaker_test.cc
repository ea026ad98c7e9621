// The real speaker back end on SDL's disk audio driver, which writes every
// sample it is given to a file: the tones are read back sample by sample.
#include "platform/sound/sdl_speaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound/millisecond_clock.h"
#include "platform/sound/speaker_unit.h"

namespace vexo::platform {
namespace {

constexpr double kRate = 44100;

// One stretch of sound between silences.
struct Burst {
  std::size_t samples = 0;
  std::size_t signChanges = 0;
  double Hz() const { return signChanges / 2.0 / (samples / kRate); }
  double Ms() const { return samples * 1000.0 / kRate; }
};

// The bursts of a mono 16-bit recording; silences shorter than `gap` samples
// belong to the burst around them.
std::vector<Burst> Bursts(const std::vector<std::int16_t>& pcm, std::size_t gap = 200) {
  std::vector<Burst> out;
  std::size_t i = 0;
  while (i < pcm.size()) {
    while (i < pcm.size() && pcm[i] == 0) ++i;
    if (i == pcm.size()) break;
    Burst b;
    std::size_t start = i;
    std::size_t lastSound = i;
    int sign = pcm[i] > 0 ? 1 : -1;
    for (; i < pcm.size() && i - lastSound <= gap; ++i) {
      if (pcm[i] == 0) continue;
      int s = pcm[i] > 0 ? 1 : -1;
      if (s != sign) ++b.signChanges;
      sign = s;
      lastSound = i;
    }
    b.samples = lastSound + 1 - start;
    out.push_back(b);
  }
  return out;
}

class SdlSpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::filesystem::temp_directory_path() /
            ("vexo-sdlaudio-" + std::to_string(getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove(file_); }

  std::vector<std::int16_t> Samples() const {
    std::ifstream in(file_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    for (std::size_t k = 0; k < pcm.size(); ++k) {
      pcm[k] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * k]) |
                                         (static_cast<std::uint8_t>(bytes[2 * k + 1]) << 8));
    }
    return pcm;
  }

  std::filesystem::path file_;
};

TEST_F(SdlSpeakerTest, OpensOnlyAtTheFirstTone) {
  SdlSpeaker speaker;
  speaker.Off();
  EXPECT_FALSE(speaker.DeviceOpen());
  EXPECT_FALSE(std::filesystem::exists(file_));
  speaker.On(440);
  EXPECT_TRUE(speaker.DeviceOpen());
  speaker.Off();
}

// Notes when each tone started and stopped, as the speaker was told: the
// speaker stamps each call somewhere inside it, so the time before and the
// time after the call bound that stamp, however long a busy machine keeps
// the test from running in between.
class StampingSpeaker final : public Speaker {
 public:
  struct Held {
    double shortestMs = 0;  // from the end of the On call to the start of the Off call
    double longestMs = 0;   // from the start of the On call to the end of the Off call
  };
  explicit StampingSpeaker(Speaker& inner) : inner_(inner) {}
  void On(std::uint16_t hz) override {
    const std::uint64_t before = MonotonicUs();
    inner_.On(hz);
    if (!sounding_) {
      onBeforeUs_ = before;
      onAfterUs_ = MonotonicUs();
    }
    sounding_ = true;
  }
  void Off() override {
    const std::uint64_t before = MonotonicUs();
    inner_.Off();
    const std::uint64_t after = MonotonicUs();
    if (sounding_)
      held.push_back(Held{(before - onAfterUs_) / 1000.0, (after - onBeforeUs_) / 1000.0});
    sounding_ = false;
  }
  std::vector<Held> held;

 private:
  Speaker& inner_;
  bool sounding_ = false;
  std::uint64_t onBeforeUs_ = 0, onAfterUs_ = 0;
};

TEST_F(SdlSpeakerTest, PipAndAShortStepLastAsLongAsTheyWereHeld) {
  std::vector<StampingSpeaker::Held> held;
  {
    SdlSpeaker speaker;
    StampingSpeaker stamping(speaker);
    SteadyMillisecondClock clock;
    SpeakerUnit unit(stamping, clock);
    unit.PlayPip();
    unit.WaitMs(60);
    unit.Tone(1000, 3);
    held = stamping.held;
  }
  ASSERT_EQ(held.size(), 2u);
  std::vector<Burst> bursts = Bursts(Samples());
  ASSERT_EQ(bursts.size(), 2u);
  // Each tone sounds as long as it was held (a busy machine may hold it
  // longer than asked), not as long as the device's buffers are: within the
  // bounds of the stamps, and a sample either way for the sample grid.
  const double sampleMs = 1000.0 / kRate;
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_GE(bursts[i].Ms(), held[i].shortestMs - sampleMs) << "tone " << i;
    EXPECT_LE(bursts[i].Ms(), held[i].longestMs + sampleMs) << "tone " << i;
  }
  // Never shorter than asked; a loaded machine's late wake-ups only add.
  EXPECT_GE(bursts[0].Ms(), 79.5);
  EXPECT_GE(bursts[1].Ms(), 2.7);
  EXPECT_NEAR(bursts[0].Hz(), 2001, 60);
}

}  // namespace
}  // namespace vexo::platform
