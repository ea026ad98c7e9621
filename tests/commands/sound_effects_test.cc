// The sound effects as tone sequences on a recording speaker and the virtual
// clock, and the key that ends an effect taken away from the window.
#include "commands/sound_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/screen_text.h"
#include "help_rig.h"
#include "platform/input/keys.h"
#include "platform/sound/speaker_unit.h"
#include "viewer/buttons.h"

namespace vexo::test {
namespace {

namespace keys = platform::keys;
using Event = platform::RecordingSpeaker::Event;

std::uint16_t Heard(int hz) { return static_cast<std::uint16_t>(1193180 / (1193180 / hz)); }

class EffectsTest : public HelpRig {
 protected:
  std::size_t Ons() const {
    const auto& e = speaker_.events();
    return static_cast<std::size_t>(
        std::count_if(e.begin(), e.end(), [](const Event& x) { return x.hz != 0; }));
  }
  std::uint64_t Duration() const {
    return speaker_.events().back().atMs - speaker_.events().front().atMs;
  }

  platform::SpeakerUnit unit{speaker_, console_};
  SoundEffects effects{unit, machine_};
};

TEST_F(EffectsTest, EverySoundNumber) {
  struct Case {
    std::uint8_t sound;
    std::size_t ons;   // tones started
    std::uint64_t ms;  // from the first event to the last
    bool takesKey;
    // clang-format off
  } cases[] = {
      {sound::kNone, 0, 0, false},       {sound::kUpSound, 11, 550, false},
      {sound::kDownSound, 11, 550, false}, {sound::kArcadeSound, 60, 1050, false},
      {sound::kTapsSound, 6, 2050, false}, {sound::kAlarm, 35220, 3522, false},
      {sound::kPip, 80, 80, false},       {sound::kPhone, 100, 1000, true},
      {sound::kAlert, 271, 271 * 3, true}, {sound::kComputer, 1, 90, true},
      {sound::kSiren, 3002, 3002 - 1, true}, {sound::kBeep, 0, 0, false},
      {sound::kUnknown, 0, 0, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    speaker_.Clear();
    console_.PushKey(keys::kPgDn);
    const int bells = console_.BellCount();
    effects.Play(c.sound);
    EXPECT_EQ(Ons(), c.ons) << int{c.sound};
    if (c.ons > 0) {
      EXPECT_EQ(Duration(), c.ms) << int{c.sound};
      EXPECT_EQ(speaker_.events().back().hz, 0) << "left sounding: " << int{c.sound};
    } else {
      EXPECT_TRUE(speaker_.events().empty()) << int{c.sound};
    }
    EXPECT_EQ(console_.Remaining(), c.takesKey ? 0u : 1u) << int{c.sound};
    EXPECT_EQ(console_.BellCount() - bells, c.sound == sound::kBeep ? 1 : 0);
    while (machine_.KeyPressed()) machine_.ReadKey();
  }
}

TEST_F(EffectsTest, AlarmSweepsFiveTimesUpDownUpDown) {
  effects.PlayAlarm();
  const auto& e = speaker_.events();
  ASSERT_EQ(e.size(), 35221u);
  for (std::size_t k = 0; k < 35220; k += 1761) {
    const bool up = (k / 1761) % 2 == 0;
    EXPECT_EQ(e[k].hz, Heard(up ? 1760 : 3520)) << k;
    EXPECT_EQ(e[k + 1760].hz, Heard(up ? 3520 : 1760)) << k;
  }
  // Each step a tenth of a millisecond: the steps of one millisecond share its time.
  EXPECT_EQ(e[9].atMs, e[0].atMs);
  EXPECT_EQ(e[10].atMs, e[0].atMs + 1);
}

TEST_F(EffectsTest, PhonePassesAndTheirPause) {
  console_.PushKey(keys::kEsc);
  effects.PlayPhone();
  const auto& e = speaker_.events();
  ASSERT_EQ(e.size(), 200u);
  for (std::size_t k = 0; k < 200; k += 2) {
    EXPECT_EQ(e[k], (Event{Heard(1200), e[0].atMs + k / 2 * 10}));
    EXPECT_EQ(e[k + 1], (Event{0, e[0].atMs + k / 2 * 10 + 10}));
  }
  // The pause after the pulses comes before the key is tested.
  EXPECT_EQ(console_.NowMs() - e[0].atMs, 1800u);
}

TEST_F(EffectsTest, ComputerTonesStayInTheirRange) {
  for (int pass = 0; pass < 50; ++pass) {
    console_.PushKey(keys::kEsc);
    effects.PlayComputer();
  }
  ASSERT_EQ(Ons(), 50u);
  bool differ = false;
  for (const Event& x : speaker_.events()) {
    if (x.hz == 0) continue;
    EXPECT_GE(x.hz, Heard(200));
    EXPECT_LE(x.hz, Heard(399));
    differ |= x.hz != speaker_.events().front().hz;
  }
  EXPECT_TRUE(differ);
}

TEST_F(EffectsTest, AKeyEndingPhoneNeverReachesTheWindow) {
  std::string doc = ".TOPIC: MAIN\n~SOUND:PHONE Ring~\n";
  for (int i = 2; i <= 40; ++i) doc += "row " + std::to_string(i) + "\n";
  doc += ".TOPIC: OTHER\nx\n";     // buttons act only in a document with topics
  console_.PushKey(keys::kEnter);  // the phone rings ...
  console_.PushKey(keys::kPgDn);   // ... until this key, which it takes
  console_.PushKey(keys::kEsc);    // snap 2: the window as it was
  RunDocument(doc);
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(RowBytes(snaps[2], 3, 2, 6), "row 2") << Dump(snaps[2]);
  EXPECT_EQ(Ons(), 100u);  // one ring
  EXPECT_EQ(speaker_.events().back().hz, 0);
}

TEST_F(EffectsTest, PipOnMarkAndOnReturnWithoutAMark) {
  console_.PushText("R");  // no mark: pip
  console_.PushText("M");  // mark: pip
  console_.PushText("R");  // back to the mark: no pip
  console_.PushKey(keys::kEsc);
  RunDocument(".TOPIC: MAIN\ntext\n");
  EXPECT_EQ(Ons(), 160u);
  EXPECT_EQ(speaker_.events().back().hz, 0);
  EXPECT_EQ(speaker_.events()[1].hz, Heard(2000));  // after the start-up's silence
}

}  // namespace
}  // namespace vexo::test
