#include "platform/sound/speaker_unit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sound/speaker.h"

namespace vexo::platform {
namespace {

// A virtual clock in microseconds; `overshootUs` makes every sleep last that
// much longer, as real sleeps do.
class TestClock final : public MillisecondClock {
 public:
  std::uint64_t NowMs() override { return now / 1000; }
  void SleepMs(int ms) override {
    if (ms > 0) SleepUs(static_cast<std::uint64_t>(ms) * 1000);
  }
  std::uint64_t NowUs() override { return now; }
  void SleepUs(std::uint64_t us) override { now += us + overshootUs; }
  std::uint64_t now = 1'000'000;
  std::uint64_t overshootUs = 0;
};

using Event = RecordingSpeaker::Event;

// What the timer makes of a frequency: 1193180 div (1193180 div f).
std::uint16_t Heard(std::uint32_t hz) {
  return static_cast<std::uint16_t>(1193180 / (1193180 / hz));
}

class SpeakerUnitTest : public ::testing::Test {
 protected:
  // The events from the start of the clock, as (hz, ms after the start).
  std::vector<Event> Events() const {
    std::vector<Event> out = speaker.events();
    for (Event& e : out) e.atMs -= 1000;  // the clock starts at 1000 ms
    return out;
  }
  // A Tone as the recording sees it: on at `at`, off `ms` later.
  static void AddTone(std::vector<Event>& v, std::uint32_t hz, std::uint64_t& at,
                      std::uint64_t ms) {
    v.push_back({Heard(hz), at});
    at += ms;
    v.push_back({0, at});
  }

  TestClock clock;
  RecordingSpeaker speaker{clock};
  SpeakerUnit unit{speaker, clock};
};

TEST_F(SpeakerUnitTest, PortsFollowTheGateAndTheDivisor) {
  unit.CalibrateDelay();
  EXPECT_EQ(unit.Port61() & 3, 0);
  EXPECT_FALSE(unit.Sounding());

  unit.SpeakerOn(2000);
  EXPECT_EQ(unit.Port61() & 3, 3);
  EXPECT_EQ(unit.Divisor(), 596);
  EXPECT_EQ(unit.FrequencyHz(), 2001);
  EXPECT_TRUE(unit.Sounding());

  // The divisor keeps only its low 16 bits: 1193180 div 18 = 66287 = 0x102EF.
  unit.SpeakerOn(18);
  EXPECT_EQ(unit.Divisor(), 0x02EF);

  unit.SpeakerOff();
  EXPECT_EQ(unit.Port61() & 3, 0);
  EXPECT_FALSE(unit.Sounding());
  EXPECT_EQ(unit.Divisor(), 0x02EF);  // the counter keeps its divisor
  EXPECT_EQ(Events(), (std::vector<Event>{{0, 0}, {2001, 0}, {1193180 / 0x02EF, 0}, {0, 0}}));
}

TEST_F(SpeakerUnitTest, WaitsKeepTheirTotalLengthOnAnOvershootingClock) {
  unit.WaitMs(0);
  EXPECT_EQ(clock.now, 1'000'000u);
  clock.overshootUs = 90;  // every sleep a little too long
  for (int i = 0; i < 80; ++i) unit.WaitMs(1);
  EXPECT_EQ(clock.now - 1'000'000, 80'090u);
  // A wait long after the last one counts from now.
  clock.now += 500'000;
  std::uint64_t before = clock.now;
  unit.WaitMs(10);
  EXPECT_EQ(clock.now - before, 10'090u);
}

TEST_F(SpeakerUnitTest, UpAndDownTunes) {
  unit.PlayUpSound();
  std::vector<Event> want;
  std::uint64_t at = 0;
  for (std::uint32_t i = 2; i <= 12; ++i) AddTone(want, 200 * i, at, 50);
  EXPECT_EQ(Events(), want);

  speaker.Clear();
  clock.now = 1'000'000;
  unit.PlayDownSound();
  std::vector<Event> down = Events();
  ASSERT_EQ(down.size(), want.size());
  // The same notes in reverse order, the same lengths.
  for (std::size_t k = 0; k < down.size(); k += 2) {
    EXPECT_EQ(down[k].hz, want[want.size() - 2 - k].hz);
    EXPECT_EQ(down[k + 1].atMs - down[k].atMs, 50u);
    EXPECT_EQ(down[k + 1].hz, 0);
  }
  EXPECT_FALSE(unit.Sounding());
}

TEST_F(SpeakerUnitTest, ArcadeTuneStaysOnBetweenItsSteps) {
  unit.PlayArcadeSound();
  std::vector<Event> want;
  std::uint64_t at = 0;
  for (int pass = 0; pass < 5; ++pass) {
    want.push_back({Heard(100), at});
    at += 100;
    for (std::uint32_t j = 10; j <= 20; ++j) {
      want.push_back({Heard(100 * j), at});
      at += 10;
    }
  }
  want.push_back({0, at});
  EXPECT_EQ(Events(), want);
  EXPECT_EQ(at, 5u * 210u);
  EXPECT_FALSE(unit.Sounding());
}

TEST_F(SpeakerUnitTest, TapsAndPip) {
  unit.PlayTapsSound();
  std::vector<Event> want;
  std::uint64_t at = 0;
  AddTone(want, 400, at, 150);
  at += 50;
  AddTone(want, 400, at, 50);
  at += 50;
  AddTone(want, 550, at, 700);
  at += 50;
  AddTone(want, 400, at, 150);
  at += 50;
  AddTone(want, 550, at, 50);
  at += 50;
  AddTone(want, 700, at, 700);
  EXPECT_EQ(Events(), want);

  speaker.Clear();
  clock.now = 1'000'000;
  unit.PlayPip();
  want.clear();
  for (std::uint64_t i = 0; i < 80; ++i) want.push_back({2001, i});
  want.push_back({0, 80});
  EXPECT_EQ(Events(), want);
}

TEST(SpeakerUnitDeath, ZeroHertzIsABrokenPrecondition) {
  TestClock clock;
  SilentSpeaker silent;
  SpeakerUnit unit(silent, clock);
  EXPECT_DEATH(unit.SpeakerOn(0), "0 Hz");
}

}  // namespace
}  // namespace vexo::platform
