// The terminal back end's drawing read back through a real terminal
// emulator (libvterm): a screen drawn by difference over another one gives
// the same cells (glyphs, colours, attributes) as the same screen drawn in
// full, for random pairs of screens and in every colour mode, on terminals
// with and without an alternate screen. So does the screen drawn again when
// the terminal comes back from a program run meanwhile (the alternate screen
// left and entered again, the modes and focus reporting sent anew).
//
// Each drawing is made by a child on a pseudo-terminal of 80x25; the parent
// feeds what the child wrote, up to a mark written after the last Present,
// into libvterm and reads the cells back.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_console.h"
#include "platform/unique_fd.h"
#include "platform/video/cp437.h"
#include "platform/video/text_screen.h"

namespace vexo::platform {
namespace {

constexpr int kRows = kScreenRows, kColumns = kScreenColumns;
// Written by the child after its last Present; never part of a drawing.
constexpr std::string_view kDrawnMark = "\x1b_vexo-drawn\x1b\\";
// A guard against a child that hangs, not a measure of speed.
constexpr int kReadTimeoutMs = 30000;

// The terminal a drawing is made for. libvterm reads the colon form of
// direct colour (38:2::R:G:B) wrongly, so the direct-colour entry is one
// that sends the semicolon form.
struct TerminalKind {
  const char* term;
  bool noColor;
};
const TerminalKind kKinds[] = {
    {"xterm-256color", false},  // 256 colours with the palette redefined
    {"konsole-direct", false},  // direct colour
    {"xterm", false},           // 8 colours
    {"xterm-256color", true},   // NO_COLOR: reverse, underline and dim
    {"linux", false},           // 8 colours, no alternate screen
    {"vt100", false},           // no colours, no alternate screen
};

// How the screens of a drawing follow each other.
enum class Drawn {
  kInTurn,      // each presented over the one before
  kAfterChild,  // the terminal handed to a program and taken back before the last
};

bool WriteAll(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The child: takes its terminal over, presents the screens in order, marks
// the end of the drawing and gives the terminal back.
[[noreturn]] void DrawInChild(const TerminalKind& kind, const std::vector<TextScreen>& screens,
                              Drawn drawn) {
  ::setenv("TERM", kind.term, 1);
  ::unsetenv("COLORTERM");
  if (kind.noColor) {
    ::setenv("NO_COLOR", "1", 1);
  } else {
    ::unsetenv("NO_COLOR");
  }
  TerminalOptions options;
  options.mouse = false;
  options.kittyKeyboard = false;  // nobody answers the query on this terminal
  std::unique_ptr<TerminalConsole> console = TerminalConsole::Open(options);
  if (console == nullptr) std::_Exit(2);
  for (std::size_t i = 0; i < screens.size(); ++i) {
    if (drawn == Drawn::kAfterChild && i + 1 == screens.size()) {
      console->SuspendForChild();
      console->ResumeAfterChild();
    }
    console->Present(screens[i]);
  }
  if (!WriteAll(STDOUT_FILENO, kDrawnMark)) std::_Exit(3);
  console.reset();
  std::_Exit(0);
}

// What the child wrote before the mark, or the reason there is none.
struct Drawing {
  std::string bytes;
  std::string error;
};

Drawing Draw(const TerminalKind& kind, const std::vector<TextScreen>& screens,
             Drawn drawn = Drawn::kInTurn) {
  Drawing d;
  winsize ws{};
  ws.ws_row = kRows;
  ws.ws_col = kColumns;
  int masterFd = -1;
  const pid_t pid = ::forkpty(&masterFd, nullptr, nullptr, &ws);
  if (pid < 0) {
    d.error = "forkpty failed";
    return d;
  }
  if (pid == 0) DrawInChild(kind, screens, drawn);
  UniqueFd master(masterFd);
  std::string all;
  bool marked = false;
  for (;;) {
    pollfd p{master.get(), POLLIN, 0};
    int r = ::poll(&p, 1, kReadTimeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      d.error = "the child stopped writing";
      ::kill(pid, SIGKILL);
      break;
    }
    char buf[65536];
    ssize_t n = ::read(master.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: the child has closed the terminal
    all.append(buf, static_cast<std::size_t>(n));
    if (!marked && all.find(kDrawnMark) != std::string::npos) marked = true;
  }
  master.reset();
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (d.error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    d.error = "the child ended with status " + std::to_string(status);
  }
  if (d.error.empty() && !marked) d.error = "no end mark";
  if (d.error.empty()) d.bytes = all.substr(0, all.find(kDrawnMark));
  return d;
}

// One cell as the emulator holds it, its colours as RGB.
struct ReadCell {
  std::u32string chars;
  bool bold, italic, blink, reverse, strike;
  int underline;
  std::uint8_t fg[3], bg[3];

  bool operator==(const ReadCell& o) const {
    return chars == o.chars && bold == o.bold && italic == o.italic && blink == o.blink &&
           reverse == o.reverse && strike == o.strike && underline == o.underline &&
           fg[0] == o.fg[0] && fg[1] == o.fg[1] && fg[2] == o.fg[2] && bg[0] == o.bg[0] &&
           bg[1] == o.bg[1] && bg[2] == o.bg[2];
  }
};

std::string Describe(const ReadCell& c) {
  std::string s = "'";
  for (char32_t u : c.chars) AppendUtf8(s, u);
  s += "' fg " + std::to_string(c.fg[0]) + "," + std::to_string(c.fg[1]) + "," +
       std::to_string(c.fg[2]) + " bg " + std::to_string(c.bg[0]) + "," + std::to_string(c.bg[1]) +
       "," + std::to_string(c.bg[2]);
  if (c.bold) s += " bold";
  if (c.italic) s += " italic";
  if (c.blink) s += " blink";
  if (c.reverse) s += " reverse";
  if (c.strike) s += " strike";
  if (c.underline != 0) s += " underline";
  return s;
}

// The cells the emulator shows after `bytes`, row by row.
std::vector<ReadCell> ReadBack(std::string_view bytes) {
  VTerm* vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, bytes.data(), bytes.size());
  std::vector<ReadCell> cells;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      VTermScreenCell c{};
      vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
      ReadCell r{};
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
        r.chars += static_cast<char32_t>(c.chars[i]);
      }
      r.bold = c.attrs.bold;
      r.italic = c.attrs.italic;
      r.blink = c.attrs.blink;
      r.reverse = c.attrs.reverse;
      r.strike = c.attrs.strike;
      r.underline = static_cast<int>(c.attrs.underline);
      vterm_screen_convert_color_to_rgb(screen, &c.fg);
      vterm_screen_convert_color_to_rgb(screen, &c.bg);
      r.fg[0] = c.fg.rgb.red, r.fg[1] = c.fg.rgb.green, r.fg[2] = c.fg.rgb.blue;
      r.bg[0] = c.bg.rgb.red, r.bg[1] = c.bg.rgb.green, r.bg[2] = c.bg.rgb.blue;
      cells.push_back(r);
    }
  }
  vterm_free(vt);
  return cells;
}

// Random screens: the screen before, and the one after in one of the shapes
// a program makes (a window opened, cells scattered, colours changed only,
// text changed only, all of it new). Every glyph and every attribute byte
// occurs, so the colour pairs a terminal offers are all called for.
class ScreenPairs {
 public:
  explicit ScreenPairs(unsigned seed) : rng_(seed) {}

  Cell RandomCell() { return Cell{Byte(), Byte()}; }

  TextScreen RandomScreen() {
    TextScreen s;
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kColumns; ++col) s.at(col, row) = RandomCell();
    }
    s.cursorCol = Between(1, kColumns);
    s.cursorRow = Between(1, kRows);
    s.cursorShape = Between(0, 1) == 0 ? CursorShape::kNormal : CursorShape::kHidden;
    return s;
  }

  TextScreen After(const TextScreen& before, int shape) {
    TextScreen s = before;
    switch (shape % 5) {
      case 0: {  // a window: a rectangle of one attribute
        const int left = Between(1, kColumns), top = Between(1, kRows);
        const int right = Between(left, kColumns), bottom = Between(top, kRows);
        const std::uint8_t attr = Byte();
        for (int row = top; row <= bottom; ++row) {
          for (int col = left; col <= right; ++col) s.at(col, row) = Cell{Byte(), attr};
        }
        break;
      }
      case 1:  // cells here and there
        for (int n = Between(1, 200); n > 0; --n) {
          s.at(Between(1, kColumns), Between(1, kRows)) = RandomCell();
        }
        break;
      case 2:  // colours only, as a highlight moves
        for (int n = Between(1, 400); n > 0; --n) {
          s.at(Between(1, kColumns), Between(1, kRows)).attr = Byte();
        }
        break;
      case 3:  // text only, as a window scrolls
        for (int row = Between(1, kRows); row <= kRows; ++row) {
          for (int col = 1; col <= kColumns; ++col) s.at(col, row).ch = Byte();
        }
        break;
      default: s = RandomScreen(); break;
    }
    s.cursorCol = Between(1, kColumns);
    s.cursorRow = Between(1, kRows);
    return s;
  }

 private:
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Between(0, 255)); }
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::mt19937 rng_;
};

// The cells whose glyph is not the one of `screen`, at most a few of them.
std::string WrongGlyphs(const std::vector<ReadCell>& read, const TextScreen& screen) {
  std::string out;
  int shown = 0;
  for (int row = 1; row <= kRows && shown < 8; ++row) {
    for (int col = 1; col <= kColumns && shown < 8; ++col) {
      const ReadCell& r = read[static_cast<std::size_t>((row - 1) * kColumns + col - 1)];
      const char32_t want = Cp437ToUnicode(screen.at(col, row).ch);
      // A cell never written reads as empty; it shows a blank.
      const char32_t got = r.chars.empty() ? U' ' : r.chars[0];
      const bool blank = want == U' ' || want == U'\0';
      if (r.chars.size() <= 1 && (got == want || (blank && got == U' '))) continue;
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(want));
      out += "  row " + std::to_string(row) + " column " + std::to_string(col) + ": " +
             Describe(r) + ", not " + code + "\n";
      ++shown;
    }
  }
  return out;
}

// The cells where two readings differ, at most a few of them, for the report.
std::string Differences(const std::vector<ReadCell>& byDifference,
                        const std::vector<ReadCell>& inFull) {
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < inFull.size() && shown < 8; ++i) {
    if (byDifference[i] == inFull[i]) continue;
    out += "  row " + std::to_string(i / kColumns + 1) + " column " +
           std::to_string(i % kColumns + 1) + ": by difference " + Describe(byDifference[i]) +
           ", in full " + Describe(inFull[i]) + "\n";
    ++shown;
  }
  return out;
}

TEST(TerminalDrawing, ByDifferenceGivesTheCellsOfAFullDrawing) {
  constexpr int kPairsPerKind = 10;
  for (const TerminalKind& kind : kKinds) {
    if (::system((std::string("infocmp ") + kind.term + " > /dev/null 2>&1").c_str()) != 0) {
      ADD_FAILURE() << "no terminfo entry " << kind.term << " (Debian package ncurses-term)";
      continue;
    }
    for (int pair = 0; pair < kPairsPerKind; ++pair) {
      const unsigned seed = 1000u + static_cast<unsigned>(pair);
      SCOPED_TRACE(std::string("TERM=") + kind.term + (kind.noColor ? " NO_COLOR" : "") + " seed " +
                   std::to_string(seed) + " shape " + std::to_string(pair % 5));
      ScreenPairs pairs(seed);
      const TextScreen before = pairs.RandomScreen();
      const TextScreen after = pairs.After(before, pair);

      const Drawing byDifference = Draw(kind, {before, after});
      const Drawing inFull = Draw(kind, {after});
      ASSERT_EQ(byDifference.error, "");
      ASSERT_EQ(inFull.error, "");
      const std::vector<ReadCell> a = ReadBack(byDifference.bytes);
      const std::vector<ReadCell> b = ReadBack(inFull.bytes);
      EXPECT_TRUE(a == b) << Differences(a, b);
      EXPECT_EQ(WrongGlyphs(b, after), "");
      // Every fifth pair also comes back from a program between the screens.
      if (pair % 5 == 0) {
        const Drawing afterChild = Draw(kind, {before, after}, Drawn::kAfterChild);
        ASSERT_EQ(afterChild.error, "");
        const std::vector<ReadCell> c = ReadBack(afterChild.bytes);
        EXPECT_TRUE(c == b) << "after a program\n" << Differences(c, b);
      }
    }
  }
}

}  // namespace
}  // namespace vexo::platform
