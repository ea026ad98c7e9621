#include "platform/terminal/terminal_console.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>  // setupterm: terminfo facts before the terminal is taken
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

#include "platform/input/key_decoder.h"
#include "platform/process.h"
#include "platform/terminal/colour_map.h"
#include "platform/terminal/exit_guard.h"
#include "platform/terminal/viewport.h"
#include "platform/unique_fd.h"
#include "platform/video/cp437.h"
#include "platform/video/palette.h"

namespace vexo::platform {
namespace {

// Private modes and protocol strings sent to the terminal, as data.
namespace seq {
// Mouse: button presses and releases (1000), with motion while a button is
// held (1002) or always (1003), reported in the SGR form (1006).
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
// Focus reporting: the terminal sends CSI I when the focus comes back to it
// and CSI O when it goes (xterm, kitty, tmux with focus-events on).
constexpr std::string_view kFocusOn = "\x1b[?1004h";
constexpr std::string_view kFocusOff = "\x1b[?1004l";
// Kitty keyboard protocol: query the flags, then DA1 (every terminal answers
// that, so its reply ends the wait). Push 1|2|8|16 = 27 (disambiguate, event
// types, every key as an escape code, with its text); pop it again.
constexpr std::string_view kKittyQuery = "\x1b[?u\x1b[c";
constexpr std::string_view kKittyPush = "\x1b[>27u";
constexpr std::string_view kKittyPop = "\x1b[<u";
// Cancels an escape sequence that a signal cut off halfway.
constexpr std::string_view kCancel = "\x18";
}  // namespace seq

constexpr int kReplyWaitMs = 150;
// Most terminals open at 80x24: the screen is then shown through a viewport
// one row short. Smaller terminals get a notice instead.
constexpr int kMinRows = kScreenRows - 1;
constexpr int kTooSmallExitCode = 64;
constexpr std::size_t kReadChunk = 4096;

TerminalConsole* g_active = nullptr;  // the one open terminal

void RestoreActive() {
  if (g_active != nullptr) g_active->Restore();
}

std::uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1'000'000u;
}

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

// A terminfo capability string without its padding ("$<50>", "$<2*/>"): a
// delay that tputs would make and that must not reach the terminal as text.
std::string WithoutPadding(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const std::size_t end = s.find('>', i + 2);
      const std::string_view delay =
          s.substr(i + 2, end == std::string_view::npos ? 0 : end - i - 2);
      if (end != std::string_view::npos &&
          delay.find_first_not_of("0123456789.*/") == std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// A terminfo string capability, or empty when the terminal has none.
std::string Capability(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return WithoutPadding(s);
}

bool ColourTermAsksDirect() {
  const char* v = std::getenv("COLORTERM");
  return v != nullptr && (std::strcmp(v, "truecolor") == 0 || std::strcmp(v, "24bit") == 0);
}

// Looks `name` up in terminfo without taking the terminal: whether it is
// known, and whether it can place the cursor and has direct colour.
struct TermInfoFacts {
  bool known = false;
  bool addressable = false;
  bool direct = false;
};
TermInfoFacts LookUpTerm(const char* name, int fd) {
  TermInfoFacts f;
  int err = 0;
  if (name == nullptr || *name == '\0' || setupterm(name, fd, &err) != OK) return f;
  f.known = true;
  char* cup = tigetstr("cup");
  f.addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup != '\0';
  f.direct = tigetflag("RGB") > 0 || tigetnum("colors") >= (1 << 24);
  del_curterm(cur_term);
  return f;
}

// The terminfo entry to draw with: TERM itself, or its "-direct" variant when
// COLORTERM promises 24-bit colour that TERM's entry does not describe.
std::string ChooseTermName(const char* term, int fd) {
  std::string name = term != nullptr ? term : "";
  if (!ColourTermAsksDirect() || LookUpTerm(name.c_str(), fd).direct) return name;
  std::string direct = name.substr(0, name.find('-')) + "-direct";
  TermInfoFacts f = LookUpTerm(direct.c_str(), fd);
  return f.known && f.addressable && f.direct ? direct : name;
}

// ncurses draws in the locale's encoding; the glyphs need UTF-8.
void UseUtf8Locale() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
    return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The write end of the self-pipe that turns SIGWINCH (and SIGTSTP) into
// something poll() sees: a copy for the handler of the descriptor the open
// console owns, -1 while none is open.
volatile std::sig_atomic_t g_resizeWriteFd = -1;
void OnResize(int) {
  int saved = errno;
  char b = 1;
  const int fd = g_resizeWriteFd;
  if (fd >= 0) { [[maybe_unused]] ssize_t n = write(fd, &b, 1); }
  errno = saved;
}

// A stream of ncurses on its own copy of the terminal's descriptor.
FILE* StreamOn(const UniqueFd& fd, const char* mode) {
  UniqueFd copy(fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  FILE* stream = copy ? fdopen(copy.get(), mode) : nullptr;
  if (stream != nullptr) copy.release();  // the stream closes it
  return stream;
}

// A stop asked for from outside (kill -TSTP; a typed Ctrl-Z is only a key in
// raw mode). The handler only notes it: the wait loop gives the terminal back
// properly, stops, and takes the terminal again when the process continues.
volatile std::sig_atomic_t g_stopRequested = 0;
void OnStop(int) {
  g_stopRequested = 1;
  OnResize(0);
}

void InstallStopHandler() {
  struct sigaction old {};
  if (sigaction(SIGTSTP, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &sa, nullptr);
}

}  // namespace

struct TerminalConsole::Impl {
  TerminalOptions options;
  UniqueFd fd;          // the terminal, read directly
  UniqueFd resizeRead;  // the self-pipe's read end (see OnResize)
  UniqueFd resizeWrite;
  FILE* out = nullptr;  // ncurses' output and input streams on the same terminal
  FILE* in = nullptr;
  SCREEN* screen = nullptr;
  termios savedModes{};
  bool active = false;  // the terminal is ours (not given back, not lent to a child)
  bool suspended = false;

  KeyDecoder decoder;
  bool mouse = false;
  bool kitty = false;
  bool paletteChanged = false;
  // What clears the screen at the end, where the terminal has no alternate
  // screen to leave (linux, vt100): without it the last screen would stay
  // behind the shell's prompt. Empty where the alternate screen takes care.
  std::string clearAtEnd;
  bool focusRegained = false;  // back from a child: the next event is a kFocusIn

  ColourMode colourMode = ColourMode::kNone;
  int directBlack = 0;
  struct Style {
    bool known = false;
    attr_t attrs = A_NORMAL;
    int pair = 0;
    bool blank = false;  // drawn as a blank (a shadow where the terminal cannot dim)
  };
  std::array<Emphasis, 256> emphasis{};  // how attributes stand out without colours
  bool canDim = false;
  std::array<Style, 256> styles{};
  std::map<std::pair<int, int>, int> pairs;  // (fg, bg) colour numbers -> pair

  TextScreen shown;  // what the terminal shows (when fullRepaint is false)
  bool fullRepaint = true;
  bool tooSmall = false;
  // Where the screen stands in the terminal: the terminal cells left of and
  // above it (centred in a larger terminal), how many of its rows are shown,
  // and the first row shown (2 when row 1 is scrolled away at 80x24).
  int originCol = 0, originRow = 0;
  Viewport viewport;

  explicit Impl(const TerminalOptions& o)
      : options(o), decoder(static_cast<std::uint64_t>(std::max(0, o.escTimeoutMs))) {}

  // --- setting up ---
  bool OpenDevice(std::string* error);
  void SetUpColours();
  void QueryKitty();
  void EnableModes();
  void DisableModes();
  std::string ResetBytes() const;
  void Send(std::string_view s) const;
  // Writes `s` to the terminal as it is, past ncurses (which has let go of it).
  void WriteRaw(std::string_view s) const;

  // --- drawing ---
  const Style& StyleOf(std::uint8_t attr);
  void DrawCell(int col, int row, Cell c);
  void DrawScreen(const TextScreen& s);
  void DrawTooSmallNotice();
  std::string TooSmallNotice() const;
  bool FitsScreen() const { return COLS >= kScreenColumns && LINES >= kMinRows; }
  void PlaceScreen();
  bool ToScreenCell(int& col, int& row) const;
  void Resize();

  // --- palette ---
  void SendPalette();
  std::string PaletteResetBytes() const;

  // --- input ---
  void ReadInput();
  [[noreturn]] void HangUp();
};

// --- construction and restoring ---

std::unique_ptr<TerminalConsole> TerminalConsole::Open(const TerminalOptions& options,
                                                       std::string* error) {
  if (g_active != nullptr) {
    if (error) *error = "the terminal is in use already";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(options);
  if (!impl->OpenDevice(error)) return nullptr;
  auto console = std::unique_ptr<TerminalConsole>(new TerminalConsole(std::move(impl)));
  g_active = console.get();
  Impl& t = *console->impl_;
  ExitGuard::Arm(t.fd.get(), t.savedModes, t.ResetBytes());
  HoldPlainLines();
  return console;
}

TerminalConsole::TerminalConsole(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TerminalConsole::~TerminalConsole() {
  Restore();
  Impl& t = *impl_;
  if (t.screen != nullptr) delscreen(t.screen);
  if (t.out != nullptr) std::fclose(t.out);
  if (t.in != nullptr) std::fclose(t.in);
  signal(SIGWINCH, SIG_DFL);
  struct sigaction tstp {};
  if (sigaction(SIGTSTP, nullptr, &tstp) == 0 && tstp.sa_handler == OnStop) {
    signal(SIGTSTP, SIG_DFL);
  }
  g_resizeWriteFd = -1;
  if (g_active == this) g_active = nullptr;
}

bool TerminalConsole::Impl::OpenDevice(std::string* error) {
  fd.reset(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!fd && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    fd.reset(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
  }
  if (!fd || tcgetattr(fd.get(), &savedModes) != 0) {
    if (error) *error = "there is no terminal to run on";
    fd.reset();
    return false;
  }
  UseUtf8Locale();
  out = StreamOn(fd, "w");
  in = StreamOn(fd, "r");
  if (out == nullptr || in == nullptr) {
    if (error) *error = std::string("cannot use the terminal: ") + std::strerror(errno);
    return false;
  }
  const char* termEnv = std::getenv("TERM");
  const std::string termShown = termEnv != nullptr ? termEnv : "";
  TermInfoFacts facts = LookUpTerm(termEnv, fd.get());
  if (!facts.known) {
    if (error) *error = "unknown terminal type \"" + termShown + "\"";
    return false;
  }
  if (!facts.addressable) {
    // A terminal that cannot place the cursor (TERM=dumb, a printing
    // terminal) cannot show a full screen.
    if (error) {
      *error = "the terminal \"" + termShown +
               "\" cannot place the cursor; a full-screen terminal is needed";
    }
    return false;
  }
  const std::string termName = ChooseTermName(termEnv, fd.get());
  screen = newterm(termName.c_str(), out, in);
  if (screen == nullptr) {
    if (error) *error = "unknown terminal type \"" + termShown + "\"";
    return false;
  }
  active = true;
  if (Capability("smcup").empty() || Capability("rmcup").empty()) {
    clearAtEnd = Capability("sgr0") + Capability("clear");
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // keys are decoded here, from the bytes
  typeahead(-1);          // never cut a refresh short: input is read elsewhere
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  SetUpColours();

  if (int ends[2]; pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    resizeRead.reset(ends[0]);
    resizeWrite.reset(ends[1]);
    g_resizeWriteFd = ends[1];
    struct sigaction sa {};
    sa.sa_handler = OnResize;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, nullptr);
    InstallStopHandler();
    // A resize between newterm's look at the size and the handler went
    // unnoticed: the first wait takes it up.
    winsize ws{};
    if (ioctl(fd.get(), TIOCGWINSZ, &ws) == 0 && (ws.ws_row != LINES || ws.ws_col != COLS)) {
      OnResize(0);
    }
  }
  const char* term = std::getenv("TERM");
  decoder.SetRxvtFunctionKeys(term != nullptr && std::strncmp(term, "rxvt", 4) == 0);

  // The alternate screen is entered by newterm; the modes go after it, as each
  // screen keeps its own kitty flags.
  erase();
  refresh();
  if (options.kittyKeyboard) QueryKitty();
  mouse = options.mouse;
  EnableModes();
  PlaceScreen();
  if (tooSmall) DrawTooSmallNotice();
  return true;
}

void TerminalConsole::Restore() {
  Impl& t = *impl_;
  if (!t.active) {
    if (t.suspended) {
      // Lent to a child: the terminal is in its normal state already.
      t.suspended = false;
      ExitGuard::Disarm();
      ReleasePlainLines();
    }
    return;
  }
  t.active = false;
  t.DisableModes();
  if (t.paletteChanged) t.Send(t.PaletteResetBytes());
  curs_set(1);
  attrset(A_NORMAL);
  refresh();
  endwin();  // leaves the alternate screen and resets the modes
  t.WriteRaw(t.clearAtEnd);
  tcsetattr(t.fd.get(), TCSANOW, &t.savedModes);
  ExitGuard::Disarm();
  ReleasePlainLines();
}

void TerminalConsole::Impl::Send(std::string_view s) const {
  // Private modes terminfo does not know: written straight to the terminal,
  // after ncurses has sent what it holds so that the order is kept.
  doupdate();
  WriteRaw(s);
}

void TerminalConsole::Impl::WriteRaw(std::string_view s) const {
  while (!s.empty()) {
    ssize_t n = write(fd.get(), s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TerminalConsole::Impl::EnableModes() {
  if (kitty) Send(seq::kKittyPush);
  if (mouse) Send(seq::kMouseOn);
  Send(seq::kFocusOn);
  ExitGuard::SetResetBytes(ResetBytes());
}

void TerminalConsole::Impl::DisableModes() {
  Send(seq::kFocusOff);
  if (mouse) Send(seq::kMouseOff);
  if (kitty) Send(seq::kKittyPop);
}

// What the signal handlers write to give the terminal back: prepared here,
// as they cannot ask terminfo.
std::string TerminalConsole::Impl::ResetBytes() const {
  std::string s(seq::kCancel);
  if (kitty) s += seq::kKittyPop;
  if (mouse) s += seq::kMouseOff;
  s += seq::kFocusOff;
  s += Capability("sgr0");
  if (paletteChanged) s += PaletteResetBytes();
  s += Capability("cnorm");
  s += Capability("rmcup");
  s += clearAtEnd;
  return s;
}

void TerminalConsole::Impl::QueryKitty() {
  decoder.ClearReplies();
  Send(seq::kKittyQuery);
  std::uint64_t until = MonotonicMs() + kReplyWaitMs;
  while (!decoder.replies().primaryAttributes) {
    std::uint64_t now = MonotonicMs();
    if (now >= until) break;
    pollfd p{fd.get(), POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(until - now));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[256];
    ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n <= 0) break;
    decoder.Feed(std::string_view(buf, static_cast<std::size_t>(n)), MonotonicMs());
  }
  // Kitty's reply comes before DA1 where the protocol is there.
  kitty = decoder.replies().kittyFlags.has_value();
}

// --- colours ---

void TerminalConsole::Impl::SetUpColours() {
  TerminalColourCaps caps;
  caps.noColorRequested = EnvSet("NO_COLOR");
  caps.hasColors = has_colors();
  if (caps.hasColors && !caps.noColorRequested) {
    start_color();
    caps.colours = COLORS;
    caps.directColour = tigetflag("RGB") > 0 || COLORS >= (1 << 24);
    caps.canChangeColour = can_change_color();
  }
  colourMode = ChooseColourMode(caps);
  if (colourMode == ColourMode::kDirect) {
    // Some direct-colour entries send every colour number below 8 as a
    // palette colour, so 0 would be the palette's black, which need not be
    // black. The nearest value they send as a true colour is #010101.
    std::string setaf = Capability("setaf");
    const char* zero = setaf.empty() ? nullptr : tiparm(setaf.c_str(), 0);
    directBlack = (zero != nullptr && std::strstr(zero, "38") != nullptr) ? 0 : 0x010101;
  }
  if (colourMode == ColourMode::kRedefined256) SendPalette();
  canDim = !Capability("dim").empty();
}

// The 16 redefined entries are sent here rather than through ncurses, which
// would reset the user's whole palette at the end; only these are given back.
void TerminalConsole::Impl::SendPalette() {
  const std::string initc = Capability("initc");
  if (initc.empty()) return;
  std::string bytes;
  for (int pc = 0; pc < 16; ++pc) {
    Rgb c = kPcPalette[static_cast<std::size_t>(pc)];
    const char* one = tiparm(initc.c_str(), kRedefinedBase + pc, ScaleTo1000(c.r), ScaleTo1000(c.g),
                             ScaleTo1000(c.b));
    if (one != nullptr) bytes += one;
  }
  Send(bytes);
  paletteChanged = true;
}

// Resets just the entries this program changed (OSC 104 with their numbers)
// where the terminal resets the palette with OSC 104; otherwise its own reset.
std::string TerminalConsole::Impl::PaletteResetBytes() const {
  std::string oc = Capability("oc");
  constexpr std::string_view kOsc104 = "\x1b]104";
  if (oc.rfind(kOsc104, 0) != 0) return oc;
  std::string s(kOsc104);
  for (int pc = 0; pc < 16; ++pc) {
    s += ';';
    s += std::to_string(kRedefinedBase + pc);
  }
  s += '\a';
  return s;
}

const TerminalConsole::Impl::Style& TerminalConsole::Impl::StyleOf(std::uint8_t attr) {
  Style& s = styles[attr];
  if (s.known) return s;
  s.known = true;
  CellColours c = ColoursOf(colourMode, attr, directBlack, emphasis[attr]);
  s.attrs = (c.bold ? A_BOLD : A_NORMAL) | (c.reverse ? A_REVERSE : A_NORMAL) |
            (c.underline ? A_UNDERLINE : A_NORMAL);
  s.blank = false;
  if (c.dim) {
    if (canDim) {
      s.attrs |= A_DIM;
    } else {
      s.blank = true;
    }
  }
  if (c.fg >= 0 && c.bg >= 0) {
    // One colour pair for each (fg, bg) in use, made when first needed. With
    // the terminal's own colours, white on black is pair 0 (ncurses' default
    // pair), so that a terminal of 8 colours and 64 pairs holds every one of
    // the 64 combinations.
    auto key = std::make_pair(c.fg, c.bg);
    auto it = pairs.find(key);
    const bool ownColours = colourMode == ColourMode::kAnsi8 || colourMode == ColourMode::kAnsi16;
    if (it != pairs.end()) {
      s.pair = it->second;
    } else if (ownColours && key == std::make_pair(COLOR_WHITE, COLOR_BLACK)) {
      s.pair = 0;
    } else if (static_cast<int>(pairs.size()) + 1 < COLOR_PAIRS) {
      int pair = static_cast<int>(pairs.size()) + 1;
      if (init_extended_pair(pair, c.fg, c.bg) == OK) {
        pairs.emplace(key, pair);
        s.pair = pair;
      }
    }
  }
  return s;
}

// --- drawing ---

void TerminalConsole::Impl::DrawCell(int col, int row, Cell c) {
  const Style& s = StyleOf(c.attr);
  wchar_t text[2] = {s.blank ? L' ' : static_cast<wchar_t>(Cp437ToUnicode(c.ch)), L'\0'};
  cchar_t cc;
  int pair = s.pair;
  setcchar(&cc, text, s.attrs, 0, &pair);
  // The bottom right cell reports ERR but is drawn.
  mvadd_wch(originRow + row - viewport.top(), originCol + col - 1, &cc);
}

// Where the screen goes in the terminal as it is now.
void TerminalConsole::Impl::PlaceScreen() {
  tooSmall = !FitsScreen();
  viewport.SetRows(LINES);
  originCol = std::max(0, (COLS - kScreenColumns) / 2);
  originRow = std::max(0, (LINES - viewport.shownRows()) / 2);
}

// A terminal cell (1-based) as a cell of the screen; false when it lies
// outside the screen shown.
bool TerminalConsole::Impl::ToScreenCell(int& col, int& row) const {
  col -= originCol;
  row = row - originRow + viewport.top() - 1;
  return col >= 1 && col <= kScreenColumns && viewport.Shows(row);
}

void TerminalConsole::Impl::DrawScreen(const TextScreen& s) {
  if (viewport.Follow(shown, s)) fullRepaint = true;  // every row shifts
  if (fullRepaint) {
    clearok(curscr, TRUE);
    erase();
  }
  for (int row = viewport.top(); row < viewport.top() + viewport.shownRows(); ++row) {
    for (int col = 1; col <= kScreenColumns; ++col) {
      const Cell& c = s.at(col, row);
      if (fullRepaint || !(c == shown.at(col, row))) DrawCell(col, row, c);
    }
  }
  shown = s;
  fullRepaint = false;
  if (s.cursorShape == CursorShape::kNormal && TextScreen::Contains(s.cursorCol, s.cursorRow) &&
      viewport.Shows(s.cursorRow)) {
    move(originRow + s.cursorRow - viewport.top(), originCol + s.cursorCol - 1);
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
}

std::string TerminalConsole::Impl::TooSmallNotice() const {
  return std::string(options.programName) + " needs a terminal of at least " +
         std::to_string(kScreenColumns) + "x" + std::to_string(kMinRows) + "; this one is " +
         std::to_string(COLS) + "x" + std::to_string(LINES);
}

void TerminalConsole::Impl::DrawTooSmallNotice() {
  const std::string notice = TooSmallNotice() + ".";
  clearok(curscr, TRUE);
  attrset(A_NORMAL);
  erase();
  mvaddstr(0, 0, notice.c_str());  // wraps at the terminal's edge
  mvaddstr(getcury(stdscr) + 2, 0, "Enlarge it, or press q to quit.");
  curs_set(0);
  refresh();
  fullRepaint = true;  // the screen comes back in full once the terminal is large enough
}

void TerminalConsole::Impl::Resize() {
  char drain[64];
  while (read(resizeRead.get(), drain, sizeof drain) > 0) {}
  winsize ws{};
  if (ioctl(fd.get(), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  PlaceScreen();
  fullRepaint = true;
  if (tooSmall) {
    DrawTooSmallNotice();
  } else {
    TextScreen s = shown;
    DrawScreen(s);
  }
}

void TerminalConsole::Present(const TextScreen& screen) {
  Impl& t = *impl_;
  if (!t.active) return;
  if (t.tooSmall) {
    t.shown = screen;  // shown in full when the terminal is large enough again
    return;
  }
  t.DrawScreen(screen);
}

// --- input ---

void TerminalConsole::Impl::ReadInput() {
  char buf[kReadChunk];
  ssize_t n = read(fd.get(), buf, sizeof buf);
  if (n > 0) {
    decoder.Feed(std::string_view(buf, static_cast<std::size_t>(n)), MonotonicMs());
    return;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) HangUp();
}

void TerminalConsole::Impl::HangUp() {
  // The terminal has gone: end as a hang-up ends a terminal program.
  RestoreActive();
  signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

std::optional<InputEvent> TerminalConsole::WaitEvent(int timeoutMs) {
  Impl& t = *impl_;
  if (!t.active) return std::nullopt;
  std::optional<std::uint64_t> until;
  if (timeoutMs >= 0) until = MonotonicMs() + static_cast<std::uint64_t>(timeoutMs);
  // Once the time is up the terminal is still asked once, without waiting:
  // a zero timeout means "is anything there?", and only the terminal can say.
  bool askedAtDeadline = false;
  if (t.focusRegained) {
    t.focusRegained = false;
    InputEvent e;
    e.kind = InputEvent::Kind::kFocusIn;
    e.shift = t.decoder.shift();
    return e;
  }
  for (;;) {
    InputEvent e;
    if (t.decoder.Next(e)) {
      if (t.tooSmall) {
        // Nothing is carried out behind the notice; the user may only give up.
        if (e.kind == InputEvent::Kind::kKey && IsGiveUpKey(e.key)) GiveUp();
        continue;
      }
      if (e.kind != InputEvent::Kind::kKey && e.kind != InputEvent::Kind::kShift &&
          e.kind != InputEvent::Kind::kFocusIn) {
        // The pointer stays on the PC screen, as the mouse driver keeps it.
        t.ToScreenCell(e.col, e.row);
        e.col = std::clamp(e.col, 1, kScreenColumns);
        e.row = std::clamp(e.row, t.viewport.top(), t.viewport.top() + t.viewport.shownRows() - 1);
      }
      return e;
    }
    std::uint64_t now = MonotonicMs();
    std::optional<std::uint64_t> expire = t.decoder.Deadline();
    if (expire && now >= *expire) {
      t.decoder.Expire(now);
      continue;
    }
    int wait = -1;
    if (until && now >= *until) {
      if (askedAtDeadline) return std::nullopt;
      askedAtDeadline = true;
      wait = 0;
    } else if (until) {
      wait = static_cast<int>(*until - now);
    }
    if (expire) {
      int e2 = static_cast<int>(*expire - now);
      wait = wait < 0 ? e2 : std::min(wait, e2);
    }
    pollfd fds[2] = {{t.fd.get(), POLLIN, 0}, {t.resizeRead.get(), POLLIN, 0}};
    int r = poll(fds, t.resizeRead ? 2 : 1, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      t.HangUp();
    }
    if (r > 0 && (fds[1].revents & POLLIN)) {
      if (g_stopRequested) StopForShell();
      t.Resize();
    }
    if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) t.ReadInput();
  }
}

bool TerminalConsole::IsGiveUpKey(KeyWord k) {
  return k.ch == 27 || k.ch == 'q' || k.ch == 'Q' || k.ch == 3;  // Esc, q, Ctrl-C
}

void TerminalConsole::GiveUp() {
  // The notice is written again where it stays readable: after the terminal
  // has been given back.
  WriteErrorLine(impl_->TooSmallNotice());
  EndProgram(kTooSmallExitCode);
}

bool TerminalConsole::ShowsOwnPointer() const { return true; }

Emphasis TerminalConsole::SetEmphasis(std::uint8_t attr, Emphasis emphasis) {
  Impl& t = *impl_;
  Emphasis old = t.emphasis[attr];
  if (old == emphasis) return old;
  t.emphasis[attr] = emphasis;
  if (t.colourMode == ColourMode::kNone) {
    t.styles[attr].known = false;
    t.fullRepaint = true;
  }
  return old;
}

ShiftState TerminalConsole::Shift() const { return impl_->decoder.shift(); }

bool TerminalConsole::HasMouse() const { return impl_->mouse; }

std::uint64_t TerminalConsole::NowMs() { return MonotonicMs(); }

void TerminalConsole::SleepMs(int ms) {
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

std::uint64_t TerminalConsole::NowUs() { return MonotonicUs(); }

void TerminalConsole::SleepUs(std::uint64_t us) { SleepMicroseconds(us); }

void TerminalConsole::Bell() {
  if (impl_->active) beep();
}

// --- lending the terminal to a child program ---

void TerminalConsole::SuspendForChild() {
  Impl& t = *impl_;
  if (!t.active) return;
  t.DisableModes();
  if (t.paletteChanged) t.Send(t.PaletteResetBytes());
  def_prog_mode();
  endwin();
  t.active = false;
  t.suspended = true;
  ExitGuard::Disarm();
  // Lines written while the child has the terminal go out at once.
  ReleasePlainLines();
  // While the terminal is handed over a stop needs no care: the job stops as
  // a whole, the child with us, and nothing of ours is on the terminal.
  struct sigaction tstp {};
  if (sigaction(SIGTSTP, nullptr, &tstp) == 0 && tstp.sa_handler == OnStop)
    signal(SIGTSTP, SIG_DFL);
}

void TerminalConsole::WaitAfterChild(std::string_view line) {
  Impl& t = *impl_;
  if (!t.suspended) return;
  std::string shown = "\r\n" + std::string(line);
  for (std::string_view rest = shown; !rest.empty();) {
    ssize_t n = write(t.fd.get(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // The terminal is in its normal mode here: Enter ends a line. A line end,
  // the end of input or an error ends the wait.
  for (;;) {
    char c = 0;
    ssize_t n = read(t.fd.get(), &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      if (errno == EAGAIN) {
        pollfd p{t.fd.get(), POLLIN, 0};
        poll(&p, 1, -1);
      }
      continue;
    }
    if (n <= 0 || c == '\n' || c == '\r') return;
  }
}

void TerminalConsole::StopForShell() {
  g_stopRequested = 0;
  SuspendForChild();
  // Stop as the signal would have stopped us; execution goes on here once the
  // process is continued.
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  InstallStopHandler();
  ResumeAfterChild();
  TextScreen s = impl_->shown;
  Present(s);
}

void TerminalConsole::ResumeAfterChild() {
  Impl& t = *impl_;
  if (!t.suspended) return;
  t.suspended = false;
  InstallStopHandler();
  // Keys typed for the child, or typed while it ran, are not commands.
  tcflush(t.fd.get(), TCIFLUSH);
  reset_prog_mode();
  refresh();  // back to the alternate screen
  t.active = true;
  HoldPlainLines();
  if (t.paletteChanged) t.SendPalette();
  t.EnableModes();
  ExitGuard::Arm(t.fd.get(), t.savedModes, t.ResetBytes());
  winsize ws{};
  if (ioctl(t.fd.get(), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  t.PlaceScreen();
  t.fullRepaint = true;
  t.focusRegained = true;
}

}  // namespace vexo::platform
