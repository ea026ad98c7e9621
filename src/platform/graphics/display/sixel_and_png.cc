// The sixel and PNG back ends of the graphics display, and the choice of one.
#include <fcntl.h>
#include <poll.h>
#include <sixel.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/cga_render.h"
#include "platform/graphics/display/displays.h"
#include "platform/graphics/display/png_file.h"
#include "platform/input/key_decoder.h"
#include "platform/terminal/exit_guard.h"
#include "platform/unique_fd.h"
#include "platform/window/sdl_video.h"
#include "support/visible_text.h"

namespace vexo::platform {
namespace {

constexpr int kQueryTimeoutMs = 300;
constexpr int kSixelHeight = 480;  // 200 rows at 4:3 for 640 columns
// The kitty keyboard flags first: a terminal that speaks that protocol
// answers it before the primary attributes, which every terminal answers.
constexpr std::string_view kTerminalQuery = "\x1b[?u\x1b[c";
// Kitty flags 1|2|8|16: modifier keys reported on their own (Left and Right
// Shift apart), with the text of the keys.
constexpr std::string_view kKittyPush = "\x1b[>27u";
constexpr std::string_view kKittyPop = "\x1b[<u";
constexpr std::string_view kEnterAltScreen = "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J";
constexpr std::string_view kLeaveAltScreen = "\x1b[?25h\x1b[?1049l";
constexpr int kSixelAttribute = 4;  // in the DA1 answer: the terminal draws sixel

bool WriteAll(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    s.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

struct TerminalAnswer {
  bool sixel = false;  // the sixel attribute in the primary attributes
  bool kitty = false;  // the kitty keyboard flags came first
};

// Asks the terminal for its kitty keyboard flags and its primary attributes
// (CSI c), and looks for the sixel attribute in the answer CSI ? a ; b ; ... c.
TerminalAnswer AskTerminal(int fd) {
  TerminalAnswer a;
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return a;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return a;
  std::string answer;
  bool done = false;
  if (WriteAll(fd, kTerminalQuery)) {
    pollfd p{fd, POLLIN, 0};
    while (!done && ::poll(&p, 1, kQueryTimeoutMs) > 0) {
      char buf[64];
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      answer.append(buf, static_cast<std::size_t>(n));
      done = answer.find('c') != std::string::npos || answer.size() > 256;
    }
  }
  tcsetattr(fd, TCSANOW, &saved);
  // Each answer is CSI ? digits and semicolons, then its final letter.
  for (std::size_t start = answer.find("\x1b[?"); start != std::string::npos;
       start = answer.find("\x1b[?", start + 1)) {
    std::size_t end = answer.find_first_not_of("0123456789;", start + 3);
    if (end == std::string::npos) break;
    std::string params = answer.substr(start + 3, end - start - 3);
    if (answer[end] == 'u') a.kitty = true;
    if (answer[end] != 'c') continue;
    for (std::size_t p = 0; p <= params.size();) {
      std::size_t semi = params.find(';', p);
      if (semi == std::string::npos) semi = params.size();
      if (std::atoi(params.substr(p, semi - p).c_str()) == kSixelAttribute) a.sixel = true;
      p = semi + 1;
    }
  }
  return a;
}

// libsixel's writer; `priv` points at the descriptor written to.
int WriteToFd(char* data, int size, void* priv) {
  const int fd = *static_cast<const int*>(priv);
  return WriteAll(fd, std::string_view(data, static_cast<std::size_t>(size))) ? 0 : -1;
}

class SixelDisplay final : public GraphicsDisplay {
 public:
  SixelDisplay(UniqueFd fd, bool kitty) : fd_(std::move(fd)), kitty_(kitty) {}
  ~SixelDisplay() override { Close(); }

  void Show(const CgaMemory& memory, std::uint8_t biosMode) override {
    if (!fd_) return;
    if (!entered_) TakeTerminal();
    IndexedImage img = RenderCga(memory, biosMode);
    // Rows repeated to stand at 4:3; columns doubled in the 320-pixel modes.
    int outWidth = 640;
    std::vector<unsigned char> scaled(static_cast<std::size_t>(outWidth) * kSixelHeight);
    for (int y = 0; y < kSixelHeight; ++y) {
      int sy = y * img.height / kSixelHeight;
      for (int x = 0; x < outWidth; ++x) {
        int sx = x * img.width / outWidth;
        scaled[static_cast<std::size_t>(y) * outWidth + static_cast<std::size_t>(x)] =
            img.pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(img.width) +
                       static_cast<std::size_t>(sx)];
      }
    }
    std::vector<unsigned char> palette;
    for (const Rgb& c : img.palette) palette.insert(palette.end(), {c.r, c.g, c.b});
    sixel_output_t* out = nullptr;
    sixel_dither_t* dither = nullptr;
    int fd = fd_.get();
    if (SIXEL_FAILED(sixel_output_new(&out, WriteToFd, &fd, nullptr))) return;
    if (SIXEL_SUCCEEDED(sixel_dither_new(&dither, static_cast<int>(img.palette.size()), nullptr))) {
      sixel_dither_set_palette(dither, palette.data());
      sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
      WriteAll(fd_.get(), "\x1b[H");
      sixel_encode(scaled.data(), outWidth, kSixelHeight, 1, dither, out);
      sixel_dither_unref(dither);
    }
    sixel_output_unref(out);
  }

  bool HasKeyboard() const override { return fd_.valid(); }
  bool ReadsTerminal() const override { return true; }

  // The terminal's keys, through the same decoder as the text screen's: with
  // the kitty protocol, Left and Right Shift are told apart.
  std::optional<InputEvent> WaitEvent(int timeoutMs) override {
    if (!fd_) return std::nullopt;
    if (!entered_) TakeTerminal();
    std::uint64_t start = MonotonicMs();
    for (;;) {
      InputEvent e;
      if (decoder_.Next(e)) return e;
      std::uint64_t now = MonotonicMs();
      int wait = timeoutMs < 0 ? -1 : std::max<int>(0, timeoutMs - static_cast<int>(now - start));
      if (auto d = decoder_.Deadline()) {
        int untilDeadline = *d > now ? static_cast<int>(*d - now) : 0;
        wait = wait < 0 ? untilDeadline : std::min(wait, untilDeadline);
      }
      pollfd p{fd_.get(), POLLIN, 0};
      int ready = ::poll(&p, 1, wait);
      now = MonotonicMs();
      if (ready > 0) {
        char buf[256];
        ssize_t n = ::read(fd_.get(), buf, sizeof buf);
        if (n > 0) decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), now);
        if (n == 0) return std::nullopt;  // the terminal is gone
      } else if (auto d = decoder_.Deadline(); d && now >= *d) {
        decoder_.Expire(now);
      }
      if (decoder_.waitingEvents() == 0 && timeoutMs >= 0 &&
          now - start >= static_cast<std::uint64_t>(timeoutMs)) {
        return std::nullopt;
      }
    }
  }

  void Close() override {
    if (!fd_) return;
    if (entered_) GiveTerminalBack();
    fd_.reset();
  }

 private:
  static std::uint64_t MonotonicMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000 +
           static_cast<std::uint64_t>(t.tv_nsec) / 1000000;
  }
  std::string ResetBytes() const {
    return std::string(kitty_ ? kKittyPop : "") + std::string(kLeaveAltScreen);
  }
  // Keys raw (no echo, no line editing; Ctrl-C still interrupts, and the
  // exit guard then gives the terminal back), the alternate screen, and the
  // kitty flags pushed on it.
  void TakeTerminal() {
    entered_ = true;
    if (tcgetattr(fd_.get(), &saved_) == 0) {
      termios raw = saved_;
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      tcsetattr(fd_.get(), TCSANOW, &raw);
      ExitGuard::Arm(fd_.get(), saved_, ResetBytes());
    }
    WriteAll(fd_.get(), kEnterAltScreen);
    if (kitty_) WriteAll(fd_.get(), kKittyPush);
  }
  void GiveTerminalBack() {
    WriteAll(fd_.get(), ResetBytes());
    tcsetattr(fd_.get(), TCSANOW, &saved_);
    ExitGuard::Disarm();
    entered_ = false;
  }

  UniqueFd fd_;
  bool kitty_;
  bool entered_ = false;
  termios saved_{};
  KeyDecoder decoder_;
};

class PngDisplay final : public GraphicsDisplay {
 public:
  explicit PngDisplay(std::string_view baseName) : name_(std::string(baseName) + ".png") {}

  void Show(const CgaMemory& memory, std::uint8_t biosMode) override {
    error_.clear();
    if (!WritePng(name_, RenderCga(memory, biosMode), &error_)) return;
    if (!announced_) {
      std::fprintf(stderr, "The graphics screen is in %s\n", name_.c_str());
      announced_ = true;
    }
  }
  std::string ShowError() const override { return error_; }
  bool HasKeyboard() const override { return false; }
  std::optional<InputEvent> WaitEvent(int) override { return std::nullopt; }
  void Close() override {}

 private:
  std::string name_;
  std::string error_;
  bool announced_ = false;
};

}  // namespace

std::unique_ptr<GraphicsDisplay> OpenSixelDisplay(std::string* error) {
  if (!::isatty(STDOUT_FILENO)) {
    if (error) *error = "the standard output is not a terminal";
    return nullptr;
  }
  UniqueFd fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    if (error) *error = std::string("/dev/tty: ") + std::strerror(errno);
    return nullptr;
  }
  TerminalAnswer answer = AskTerminal(fd.get());
  if (!answer.sixel) {
    if (error) *error = "the terminal does not answer that it draws sixel";
    return nullptr;
  }
  return std::make_unique<SixelDisplay>(std::move(fd), answer.kitty);
}

std::unique_ptr<GraphicsDisplay> OpenPngDisplay(std::string_view baseName) {
  return std::make_unique<PngDisplay>(baseName);
}

std::unique_ptr<GraphicsDisplay> ChooseDisplay(std::string_view programName,
                                               std::string_view want) {
  std::string error;
  if (want.empty() || want == "window") {
    if (!want.empty() || DisplayNamed()) {
      if (auto d = OpenWindowDisplay(programName, &error)) return d;
      if (!want.empty())
        std::fprintf(stderr, "%.*s: no window: %s\n", static_cast<int>(programName.size()),
                     programName.data(), VisibleText(error).c_str());
    }
  }
  if (want.empty() || want == "sixel") {
    if (auto d = OpenSixelDisplay(&error)) return d;
    if (!want.empty())
      std::fprintf(stderr, "%.*s: no sixel: %s\n", static_cast<int>(programName.size()),
                   programName.data(), VisibleText(error).c_str());
  }
  return OpenPngDisplay(programName);
}

}  // namespace vexo::platform
