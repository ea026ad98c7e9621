// vexo --render: the real binary on the sample library, as text and as PNG,
// and the key names it plays.

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/video/palette.h"
#include "tools/render/key_names.h"
#include "tools/render/screen_image.h"
#include "tools_fixture.h"

namespace vexo::test {
namespace {

namespace fs = std::filesystem;

class RenderTest : public ToolsTest {
 protected:
  // Runs `vexo ARGS` in `where` (the sample library unless told) with its
  // stdout in a file of the working directory; gives the exit code. `before`
  // is shell text put in front of the program (a ulimit, a timeout).
  int RunVexo(const std::string& args, fs::path where = {}, std::string stdoutTo = {},
              const std::string& before = {}) {
    if (where.empty()) where = Source("examples");
    if (stdoutTo.empty()) stdoutTo = (dir_ / "out.txt").string();
    std::string command = "cd '" + where.string() + "' && " + before + " '" +
                          std::string(VEXO_BINARY_DIR) + "/vexo' " + args + " > '" + stdoutTo +
                          "' 2> '" + (dir_ / "err.txt").string() + "'";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Out() const { return Read(dir_ / "out.txt"); }
  std::string Err() const { return Read(dir_ / "err.txt"); }
};

TEST_F(RenderTest, TextOfTheGuidesFirstScreenIsTheStoredScreen) {
  ASSERT_EQ(RunVexo("--render GUIDE.DOC"), 0) << Err();
  EXPECT_EQ(Out(), Read(Source("tests/tools/fixtures/guide_first_screen.txt")));
}

TEST_F(RenderTest, PlainTextAfterKeysShowsTheOpenedTopic) {
  ASSERT_EQ(RunVexo("--render GUIDE.DOC --keys 'Right Enter' --plain"), 0) << Err();
  std::string out = Out();
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_NE(out.find("═ Buttons ═"), std::string::npos) << out;
}

// A command run during a render has an empty input and writes nowhere: it
// cannot wait for a user, and the rendered text stays the screen alone.
TEST_F(RenderTest, AProgramButtonRunsWithoutTheStandardStreams) {
  // got.txt shows between brackets what read x received. [] means its input ended at once; a
  // command that inherited the program's own input would leave [typed by nobody].
  Write("P.DOC",
        ".TOPIC: MAIN\n~PROGRAM:read x; echo \"[$x]\" > got.txt; echo out; echo err >&2 TEXT:Run~\n"
        ".END: MAIN\n.TOPIC: T\nx\n.END: T\n");
  Write("input.txt", "typed by nobody\n");
  ASSERT_EQ(RunVexo("--render P.DOC --keys Enter --plain < input.txt", dir_), 0) << Err();
  EXPECT_EQ(Read(dir_ / "got.txt"), "[]\n");
  std::string out = Out();
  EXPECT_TRUE(out.starts_with("╒")) << out;
  EXPECT_EQ(out.find("out\n"), std::string::npos) << out;
  EXPECT_EQ(Err(), "");
}

TEST_F(RenderTest, RestrictedByTheEnvironmentAProgramButtonShowsItsCommand) {
  Write("P.DOC",
        ".TOPIC: MAIN\n~PROGRAM:touch ran.txt TEXT:Run~\n.END: MAIN\n.TOPIC: T\nx\n.END: T\n");
  const std::string plain = "--render P.DOC --keys Enter --plain";
  ASSERT_EQ(RunVexo(plain, dir_), 0) << Err();
  EXPECT_TRUE(fs::exists(dir_ / "ran.txt"));
  fs::remove(dir_ / "ran.txt");
  ::setenv("VEXO_RESTRICTED", "1", 1);
  int code = RunVexo(plain, dir_);
  ::unsetenv("VEXO_RESTRICTED");
  ASSERT_EQ(code, 0) << Err();
  EXPECT_FALSE(fs::exists(dir_ / "ran.txt"));
  EXPECT_NE(Out().find("Restricted mode: this button runs nothing. Command:"), std::string::npos)
      << Out();
  EXPECT_NE(Out().find("touch ran.txt"), std::string::npos) << Out();
}

// An output that cannot be written is a failure, said on the standard error
// with the name it was given made visible; so is a help block that cannot be
// read (as a help that cannot be opened), and a command line that cannot be
// understood.
TEST_F(RenderTest, FailuresSayTheirReasonWithNamesMadeVisible) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo.vxh").c_str(), 0600), 0);
  struct Case {
    std::string args, stdoutTo;
    int code;
    std::string reason;  // in the standard error
  };
  const std::string noSpace = "vexo: cannot write the screen to the standard output: No space left";
  const Case cases[] = {
      {"--render GUIDE.DOC", "/dev/full", 1, noSpace},
      {"--render GUIDE.DOC --plain", "/dev/full", 1, noSpace},
      {"--render GUIDE.DOC --keys Right --plain", "/dev/full", 1, noSpace},
      {"--render GUIDE.DOC --png \"$(printf '/nowhere/\\033[31m.png')\"", "", 1,
       "vexo: /nowhere/^[[31m.png: No such file or directory"},
      {"--render GUIDE.DOC --keys \"$(printf 'Enter \\033]0;x')\"", "", 64, "'^[]0;x'"},
      {"--help-file /nowhere/help.vxh GUIDE.DOC", "", 4,
       "vexo: cannot read the help block /nowhere/help.vxh: No such file or directory"},
      {"--help-file '" + (dir_ / "fifo.vxh").string() + "' GUIDE.DOC", "", 4, "is not a file"},
      {"\"$(printf -- '--\\033[2J')\" GUIDE.DOC", "", 64, "unknown option '--^[[2J'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunVexo(c.args, {}, c.stdoutTo), c.code) << c.args << ": " << Err();
    EXPECT_NE(Err().find(c.reason), std::string::npos) << c.args << ": " << Err();
    EXPECT_EQ(Err().find('\x1b'), std::string::npos) << c.args;
  }
}

// A PNG is written whole or not at all, and what stands under its name is
// never waited on: a FIFO that nobody reads is refused at once, a file that
// does not fit (a file size limit, with the signal at its default) is
// removed again, a device that is full keeps its link. Commands a render
// runs still get the file size signal at its default.
TEST_F(RenderTest, APngIsWrittenWholeOrNotAtAllAndNeverWaitedOn) {
  if (!fs::exists(render::kVgaFontPath)) GTEST_SKIP() << "console-data is not installed";
  struct Case {
    const char* what;
    std::string setup;  // shell commands in the working directory first
    std::string reason;
    bool nameStays;  // something still stands under the name afterwards
  };
  const std::string name = (dir_ / "shot.png").string();
  const Case cases[] = {
      {"a FIFO that nobody reads", "mkfifo '" + name + "';", "shot.png: a FIFO that nobody reads",
       true},
      {"a file size limit", "echo old > '" + name + "'; ulimit -f 1;", "shot.png: File too large",
       false},
      {"a full device", "ln -s /dev/full '" + name + "';", "shot.png: No space left on device",
       true},
  };
  for (const Case& c : cases) {
    fs::remove(name);
    // A bound turns a wait for ever into a failure.
    EXPECT_EQ(RunVexo("--render GUIDE.DOC --scale 2 --png '" + name + "'", {}, {},
                      c.setup + " timeout 60"),
              1)
        << c.what << ": " << Err();
    EXPECT_NE(Err().find(c.reason), std::string::npos) << c.what << ": " << Err();
    struct stat st {};
    EXPECT_EQ(::lstat(name.c_str(), &st) == 0, c.nameStays) << c.what;
    if (c.nameStays) {
      EXPECT_FALSE(S_ISREG(st.st_mode)) << c.what;
    }
  }
  Write("P.DOC",
        ".TOPIC: MAIN\r\n~PROGRAM:grep SigIgn /proc/self/status > ign.txt TEXT:Run~\r\n"
        ".END: MAIN\r\n.TOPIC: T\r\nx\r\n.END: T\r\n");
  ASSERT_EQ(RunVexo("--render P.DOC --keys Enter --plain", dir_), 0) << Err();
  const std::string ignored = Read(dir_ / "ign.txt");
  ASSERT_TRUE(ignored.starts_with("SigIgn:")) << ignored;
  const unsigned long long mask = std::stoull(ignored.substr(7), nullptr, 16);
  EXPECT_EQ(mask & (1ULL << (SIGXFSZ - 1)), 0U) << ignored;
}

// A print button in a render goes where --printer (or VEXO_PRINTER) says.
TEST_F(RenderTest, PrintingGoesToThePrinterTheOptionsName) {
  Write("P.DOC",
        ".TOPIC: MAIN\r\n~@PRINT TEXT:Print~\r\n.END: MAIN\r\n.TOPIC: T\r\nx\r\n.END: T\r\n");
  const std::string job = "\r\nPrint\r\n\f\r\n";
  ASSERT_EQ(RunVexo("--render P.DOC --keys Enter --printer '|cat > job.prn'", dir_), 0) << Err();
  EXPECT_EQ(Read(dir_ / "job.prn"), job);
  ::setenv("VEXO_PRINTER", (dir_ / "env.prn").c_str(), 1);
  const int code = RunVexo("--render P.DOC --keys Enter", dir_);
  ::unsetenv("VEXO_PRINTER");
  ASSERT_EQ(code, 0) << Err();
  EXPECT_EQ(Read(dir_ / "env.prn"), job);
}

TEST_F(RenderTest, AnUnknownKeyNameIsAUsageError) {
  EXPECT_EQ(RunVexo("--render GUIDE.DOC --keys 'Enter Sideways'"), 64);
  EXPECT_NE(Err().find("'Sideways' is not a key name"), std::string::npos) << Err();
}

// The colour of the PNG pixel at (x, y).
platform::Rgb PixelAt(const png_image& image, const std::vector<png_byte>& rgb, int x, int y) {
  // Three bytes a pixel and no padding between rows: in a 640-wide image (315, 24) starts at (24 *
  // 640 + 315) * 3 = 47025.
  std::size_t at = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 3;
  return platform::Rgb{rgb[at], rgb[at + 1], rgb[at + 2]};
}

TEST_F(RenderTest, PngHasTheScreensSizeAndItsCellsColours) {
  if (!fs::exists(render::kVgaFontPath)) GTEST_SKIP() << "console-data is not installed";
  struct Case {
    int scale, width, height;
  };
  for (const Case c : {Case{1, 640, 400}, Case{2, 1280, 800}}) {
    std::string png = (dir_ / "screen.png").string();
    ASSERT_EQ(RunVexo("--render GUIDE.DOC --png '" + png + "' --scale " + std::to_string(c.scale)),
              0)
        << Err();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(static_cast<int>(image.width), c.width);
    EXPECT_EQ(static_cast<int>(image.height), c.height);
    // Row 2 is blank blue (0x1E) in the middle; cell (2,1) is the frame's
    // double line, light cyan on blue (0x1B): its pixels follow the font.
    const int s = c.scale;
    auto cell = [&](int col, int row, int dx, int dy) {
      return PixelAt(image, rgb, ((col - 1) * 8 + dx) * s, ((row - 1) * 16 + dy) * s);
    };
    EXPECT_EQ(cell(40, 2, 3, 8), platform::kPcPalette[1]);
    std::string error;
    std::optional<render::BitmapFont> font = render::LoadPsfFont(render::kVgaFontPath, &error);
    ASSERT_TRUE(font.has_value()) << error;
    int on = 0, off = 0;
    for (int dy = 0; dy < 16; ++dy) {
      bool bit = font->rows[0xCD * 16 + dy] & 0x10;  // pixel 3 of the row
      EXPECT_EQ(cell(2, 1, 3, dy), platform::kPcPalette[bit ? 11 : 1]) << "row " << dy;
      (bit ? on : off)++;
    }
    EXPECT_EQ(on, 2);  // a double line
    EXPECT_GT(off, 0);
  }
}

TEST(KeyNamesTest, NamesGiveTheirKeys) {
  using platform::KeyWord;
  struct Case {
    const char* name;
    KeyWord key;
  };
  // clang-format off
  const Case cases[] = {
      {"Enter", platform::keys::kEnter},          {"esc", platform::keys::kEsc},
      {"PgDn", platform::keys::kPgDn},            {"F2", platform::FunctionKey(2, {})},
      {"Shift-F3", KeyWord{0, 0x56}},             {"alt+f1", KeyWord{0, platform::scan::kAltF1}},
      {"Ctrl-A", KeyWord{1, 0x1E}},               {"Alt-X", KeyWord{0, 0x2D}},
      {"F", platform::CharKey('F')},              {"a", platform::CharKey('a')},
      {"Shift-Tab", KeyWord{0, platform::scan::kTab}}, {"Space", platform::keys::kSpace},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::optional<platform::InputEvent> e = render::KeyByName(c.name);
    ASSERT_TRUE(e.has_value()) << c.name;
    EXPECT_EQ(e->key, c.key) << c.name;
  }
  // A name must match to its end: Enterr is not taken for Enter, nor F13 for F1.
  for (const char* bad : {"F13", "Ctrl-1", "Hyper-A", "Enterr"}) {
    EXPECT_FALSE(render::KeyByName(bad).has_value()) << bad;
  }
  render::KeyScript script = render::ParseKeyNames("  Enter Right\tRight Enter  PgDn ");
  EXPECT_TRUE(script.error.empty());
  EXPECT_EQ(script.events.size(), 5u);
}

}  // namespace
}  // namespace vexo::test
