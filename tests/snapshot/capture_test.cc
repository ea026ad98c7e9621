// The snapshot file from a known screen memory, byte by byte; the file names
// and their wrap; the tunes; what a screen outside the graphics modes gives.
#include "snapshot/capture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/headless/headless_console.h"
#include "platform/sound/speaker.h"
#include "platform/unique_fd.h"
#include "snapshot/snapshot_png.h"

namespace vexo::snapshot {
namespace {

namespace fs = std::filesystem;
using platform::CgaMemory;
using platform::CgaRowOffset;

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vexo-capture.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    dirFd_.reset(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY));
    library_.RegisterDriver(platform::CgaDriver());
    int driver = platform::kCgaDriverNumber, mode = platform::kCgaHiMode;
    library_.InitGraph(driver, mode, "");
    // Every byte its own value, so that a byte out of place shows.
    for (std::size_t i = 0; i < memory_.size(); ++i)
      memory_[i] = static_cast<std::uint8_t>(i * 7 + 3 + i / 251);
  }
  void TearDown() override {
    dirFd_.reset();
    fs::remove_all(dir_);
  }
  platform::PopUpResult Capture(std::uint8_t mode) {
    return capture_.CaptureScreen(
        platform::PopUpRequest{platform::VideoState{mode, &memory_}, dirFd_.get()});
  }
  std::string Read(const std::string& name) {
    std::ifstream f(dir_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  std::vector<std::uint16_t> Tones() {
    std::vector<std::uint16_t> hz;
    for (const auto& e : speaker_.events()) hz.push_back(e.hz);
    speaker_.Clear();
    return hz;
  }

  fs::path dir_;
  platform::UniqueFd dirFd_;
  // Declaration order matters from here on: the speaker is built from the clock, the unit from
  // both, and the capture from the library and the unit.
  platform::HeadlessConsole clock_;
  platform::RecordingSpeaker speaker_{clock_};
  platform::Graphics library_;
  platform::SpeakerUnit unit_{speaker_, clock_};
  SnapshotCapture capture_{library_, unit_};
  CgaMemory memory_{};
};

// Plain char may be signed, and 0xAF would then compare as a negative number.
std::uint8_t B(const std::string& s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// The frequency the speaker sounds for `hz`: the timer divides its clock by
// a whole divisor.
std::uint16_t Heard(int hz) { return static_cast<std::uint16_t>(1193180 / (1193180 / hz)); }

// The falling tune as the speaker hears it: each note, then silence.
std::vector<std::uint16_t> FallingTune() {
  std::vector<std::uint16_t> down;
  for (int i = 12; i >= 2; --i) down.insert(down.end(), {Heard(200 * i), 0});
  return down;
}

TEST_F(CaptureTest, FileHoldsTheScreenMemoryInTwoGetImageBlocks) {
  for (std::uint8_t mode : {std::uint8_t{6}, std::uint8_t{4}, std::uint8_t{5}}) {
    capture_.names().set_counter(0);
    Capture(mode);
    std::string f = Read("CGAIMAGE.001");
    ASSERT_EQ(f.size(), 16023u) << "mode " << int(mode);
    const std::uint8_t head[] = {0x00, 0x00, 0x02, 0x06, 0x37, 0x00, 0x00, 0x7F, 0x02, 0xAF, 0x00};
    for (std::size_t i = 0; i < sizeof head; ++i) EXPECT_EQ(B(f, i), head[i]) << "byte " << i;
    for (int y = 0; y < 176; ++y) {
      for (int x = 0; x < 80; ++x) {
        ASSERT_EQ(B(f, 11 + 80 * y + x), memory_[CgaRowOffset(y) + x])
            << "row " << y << " byte " << x;
      }
    }
    // Two bytes of the fresh capture buffer after the rows.
    EXPECT_EQ(B(f, 14091), 0);
    EXPECT_EQ(B(f, 14092), 0);
    const std::uint8_t second[] = {0x7A, 0xF8, 0xFF, 0xFF, 0x7F, 0x02, 0x17, 0x00};
    for (std::size_t i = 0; i < sizeof second; ++i)
      EXPECT_EQ(B(f, 14093 + i), second[i]) << "byte " << 14093 + i;
    for (int y = 176; y < 200; ++y) {
      for (int x = 0; x < 80; ++x) {
        ASSERT_EQ(B(f, 14101 + 80 * (y - 176) + x), memory_[CgaRowOffset(y) + x]) << "row " << y;
      }
    }
    // After the second block's rows: what the buffer still holds there from
    // the first block, screen row 24's first two bytes.
    EXPECT_EQ(B(f, 16021), memory_[CgaRowOffset(24)]);
    EXPECT_EQ(B(f, 16022), memory_[CgaRowOffset(24) + 1]);
    auto back = ReadSnapshot(f, nullptr);
    ASSERT_TRUE(back.has_value());
    for (int y = 0; y < 200; ++y) {
      ASSERT_EQ(std::memcmp(back->data() + CgaRowOffset(y), memory_.data() + CgaRowOffset(y), 80),
                0)
          << "row " << y;
    }
  }
}

TEST_F(CaptureTest, TextScreenGivesTheArcadeTuneAndNoFile) {
  EXPECT_EQ(Capture(3), platform::PopUpResult::kNotGraphics);
  EXPECT_FALSE(fs::exists(dir_ / "CGAIMAGE.001"));
  EXPECT_EQ(capture_.names().counter(), 0);
  std::vector<std::uint16_t> arcade;
  for (int pass = 0; pass < 5; ++pass) {
    arcade.push_back(Heard(100));
    for (int j = 10; j <= 20; ++j) arcade.push_back(Heard(100 * j));
  }
  arcade.push_back(0);
  EXPECT_EQ(Tones(), arcade);
  // The next capture in a graphics mode is still the first file.
  EXPECT_EQ(Capture(6), platform::PopUpResult::kDone);
  EXPECT_TRUE(fs::exists(dir_ / "CGAIMAGE.001"));
  std::vector<std::uint16_t> up;
  for (int i = 2; i <= 12; ++i) up.insert(up.end(), {Heard(200 * i), 0});
  EXPECT_EQ(Tones(), up);
}

TEST_F(CaptureTest, CapturesInARowTakeTheNextNames) {
  Capture(6);
  Capture(6);
  EXPECT_EQ(fs::file_size(dir_ / "CGAIMAGE.001"), 16023u);
  EXPECT_EQ(fs::file_size(dir_ / "CGAIMAGE.002"), 16023u);
}

// A name that cannot take a regular file is left as it is, without waiting:
// the falling tune, and the number is used up.
TEST_F(CaptureTest, ANameThatIsNoRegularFileIsLeftAndUsesUpItsNumber) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  platform::UniqueFd reader;
  const Case cases[] = {
      // A symbolic link in the name's place is never followed.
      {"a symbolic link", [&](const fs::path& p) { fs::create_symlink(dir_ / "elsewhere", p); }},
      {"a FIFO nobody reads", [&](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a FIFO with a reader",
       [&](const fs::path& p) {
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         reader.reset(::open(p.c_str(), O_RDONLY | O_NONBLOCK));
       }},
      {"a directory", [&](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const Case& c : cases) {
    capture_.names().set_counter(0);
    fs::remove_all(dir_ / "CGAIMAGE.001");
    fs::remove(dir_ / "CGAIMAGE.002");
    c.make(dir_ / "CGAIMAGE.001");
    Tones();
    EXPECT_EQ(Capture(6), platform::PopUpResult::kFailed) << c.what;
    EXPECT_EQ(Tones(), FallingTune()) << c.what;
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere")) << c.what;
    if (reader) {
      char b;
      EXPECT_EQ(::read(reader.get(), &b, 1), 0) << "something was written into the FIFO";
      reader.reset();
    }
    EXPECT_EQ(Capture(6), platform::PopUpResult::kDone) << c.what;
    EXPECT_EQ(fs::file_size(dir_ / "CGAIMAGE.002"), 16023u) << c.what;
  }
}

// A file whose writing stops short (here at a file size limit, as on a full
// disk) is removed, and the falling tune says so; an old file of that name
// goes too, since it was being replaced.
TEST_F(CaptureTest, AShortFileIsRemovedAndTheFallingTuneSounds) {
  std::ofstream(dir_ / "CGAIMAGE.001") << "an old snapshot";
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 8000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  platform::PopUpResult result = Capture(6);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(result, platform::PopUpResult::kFailed);
  EXPECT_FALSE(fs::exists(dir_ / "CGAIMAGE.001"));
  EXPECT_EQ(Tones(), FallingTune());
  EXPECT_EQ(Capture(6), platform::PopUpResult::kDone);
  EXPECT_EQ(fs::file_size(dir_ / "CGAIMAGE.002"), 16023u);
}

TEST(ImageNamesTest, CountUpToNineHundredNinetyNineThenWrap) {
  struct Case {
    std::int16_t before;
    const char* name;
    std::int16_t after;
  };
  // clang-format off
  const Case cases[] = {
      {0, "CGAIMAGE.001", 1},    {8, "CGAIMAGE.009", 9},     {9, "CGAIMAGE.010", 10},
      {98, "CGAIMAGE.099", 99},  {99, "CGAIMAGE.100", 100},  {998, "CGAIMAGE.999", 999},
      {999, "CGAIMAGE.000", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    ImageNames n;
    n.set_counter(c.before);
    EXPECT_EQ(n.NextImageName(), c.name) << c.before;
    EXPECT_EQ(n.counter(), c.after);
  }
  ImageNames n;
  n.set_counter(999);
  n.NextImageName();
  EXPECT_EQ(n.NextImageName(), "CGAIMAGE.001");
}

TEST(ReadSnapshotTest, RefusesWhatIsNotASnapshot) {
  std::string good(16023, '\0');
  good[2] = 2;
  const char len1[] = {0x06, 0x37, 0x00, 0x00},
             size1[] = {0x7F, 0x02, static_cast<char>(0xAF), 0x00};
  const char len2[] = {0x7A, static_cast<char>(0xF8), static_cast<char>(0xFF),
                       static_cast<char>(0xFF)};
  const char size2[] = {0x7F, 0x02, 0x17, 0x00};
  good.replace(3, 4, len1, 4);
  good.replace(7, 4, size1, 4);
  good.replace(14093, 4, len2, 4);
  good.replace(14097, 4, size2, 4);
  ASSERT_TRUE(ReadSnapshot(good, nullptr).has_value());
  struct Case {
    std::size_t at;  // byte changed, or npos for a shorter file
    const char* what;
  };
  // clang-format off
  const Case cases[] = {{std::string::npos, "short"}, {2, "lead"}, {4, "first length"},
                        {14095, "second length"}, {9, "first height"}, {14098, "second width"}};
  // clang-format on
  for (const Case& c : cases) {
    std::string bad = good;
    if (c.at == std::string::npos)
      bad.pop_back();
    else
      bad[c.at] = static_cast<char>(bad[c.at] ^ 0x10);
    std::string why;
    EXPECT_FALSE(ReadSnapshot(bad, &why).has_value()) << c.what;
    EXPECT_NE(why.find("not a snapshot"), std::string::npos) << c.what;
  }
}

TEST(ReadSnapshotTest, AnEndlessInputIsRefusedAfterOneByteTooMany) {
  const fs::path out =
      fs::temp_directory_path() / ("vexo-endless-" + std::to_string(::getpid()) + ".png");
  std::string why;
  EXPECT_FALSE(SnapshotToPng("/dev/zero", out.string(), 6, &why));
  EXPECT_NE(why.find("not 16023 bytes long"), std::string::npos) << why;
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace vexo::snapshot
