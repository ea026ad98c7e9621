// The hot key as the terminal's kitty keyboard protocol delivers it: Ctrl,
// then Right Shift, then c; only that exact chord is the snapshot's key.
#include <gtest/gtest.h>

#include <string>

#include "platform/input/key_decoder.h"
#include "platform/resident/hot_keys.h"

namespace vexo::platform {
namespace {

bool ChordIsHotKey(const std::string& bytes) {
  KeyDecoder d;
  d.Feed(bytes, 0);
  InputEvent e;
  bool hot = false, key = false;
  while (d.Next(e)) {
    if (e.kind != InputEvent::Kind::kKey) continue;
    key = true;
    hot = IsHotKey(kSnapshotHotKey, e.key, e.shift);
  }
  EXPECT_TRUE(key) << "no key decoded";
  return hot;
}

TEST(HotKeyTest, OnlyCtrlAndRightShiftWithCIsTheSnapshotKey) {
  struct Case {
    const char* bytes;
    bool hot;
    const char* what;
  };
  // Modifier keys arrive as keys of their own (57442 Left Ctrl, 57447 Right
  // Shift, 57441 Left Shift, 57443 Left Alt); c carries the modifier sum + 1.
  const Case cases[] = {
      {"\x1b[57442;5u\x1b[57447;6u\x1b[99;6u", true, "Ctrl + Right Shift + C"},
      {"\x1b[57442;5u\x1b[57441;6u\x1b[99;6u", false, "Ctrl + Left Shift + C"},
      {"\x1b[57442;5u\x1b[57447;6u\x1b[57443;8u\x1b[99;8u", false, "Ctrl + Right Shift + Alt + C"},
      {"\x1b[57442;5u\x1b[57447;6u\x1b[57441;6u\x1b[99;6u", false, "both Shifts"},
      {"\x1b[57447;2u\x1b[99;2u", false, "Right Shift + C without Ctrl"},
      {"\x1b[57442;5u\x1b[57447;6u\x1b[100;6u", false, "Ctrl + Right Shift + D"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChordIsHotKey(c.bytes), c.hot) << c.what;
}

}  // namespace
}  // namespace vexo::platform
