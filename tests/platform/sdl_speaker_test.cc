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

// Notes when each tone started and stopped, as the speaker was told.
class StampingSpeaker final : public Speaker {
 public:
  explicit StampingSpeaker(Speaker& inner) : inner_(inner) {}
  // Stamped once the inner speaker has taken the call: the first tone opens
  // the device, which takes its time before the tone starts.
  void On(std::uint16_t hz) override {
    inner_.On(hz);
    if (!sounding_) startUs = MonotonicUs();
    sounding_ = true;
  }
  void Off() override {
    inner_.Off();
    if (sounding_) heldMs.push_back((MonotonicUs() - startUs) / 1000.0);
    sounding_ = false;
  }
  std::vector<double> heldMs;  // how long each tone was held
  std::uint64_t startUs = 0;

 private:
  Speaker& inner_;
  bool sounding_ = false;
};

TEST_F(SdlSpeakerTest, PipAndAShortStepLastAsLongAsTheyWereHeld) {
  std::vector<double> held;
  {
    SdlSpeaker speaker;
    StampingSpeaker stamping(speaker);
    SteadyMillisecondClock clock;
    SpeakerUnit unit(stamping, clock);
    unit.PlayPip();
    unit.WaitMs(60);
    unit.Tone(1000, 3);
    held = stamping.heldMs;
  }
  ASSERT_EQ(held.size(), 2u);
  std::vector<Burst> bursts = Bursts(Samples());
  ASSERT_EQ(bursts.size(), 2u);
  // Each tone sounds exactly as long as it was held (a busy machine may hold
  // it longer than asked), not as long as the device's buffers are.
  EXPECT_NEAR(bursts[0].Ms(), held[0], 0.3);
  EXPECT_NEAR(bursts[1].Ms(), held[1], 0.3);
  // Never shorter than asked; a loaded machine's late wake-ups only add.
  EXPECT_GE(bursts[0].Ms(), 79.5);
  EXPECT_GE(bursts[1].Ms(), 2.7);
  EXPECT_NEAR(bursts[0].Hz(), 2001, 60);
}

}  // namespace
}  // namespace vexo::platform
