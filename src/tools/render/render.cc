#include "tools/render/render.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/dos/clock.h"
#include "platform/headless/playback_console.h"
#include "platform/in_place_file.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"
#include "platform/printer/printer.h"
#include "platform/process.h"
#include "platform/sound/speaker.h"
#include "platform/unique_fd.h"
#include "shell/command_line.h"
#include "shell/shell.h"
#include "support/visible_text.h"
#include "tools/render/key_names.h"
#include "tools/render/screen_image.h"

namespace vexo::render {

namespace {

constexpr int kRendered = 0;
constexpr int kNotWritten = 1;

// The standard streams while the program runs headless: a command run by a
// PROGRAM: button reads an empty input (so it cannot wait for a user who is
// not there) and writes nowhere (so the rendered text stays clean), and the
// program's own plain lines are held. Put back when it goes: before the
// screen is written, or on an ending that unwinds past the run.
class QuietStreams {
 public:
  QuietStreams() {
    platform::UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!null) return;
    for (int fd = 0; fd < 3; ++fd) saved_[fd].reset(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd = 0; fd < 3; ++fd) ::dup2(null.get(), fd);
    platform::HoldPlainLines();
    quiet_ = true;
  }
  ~QuietStreams() {
    if (!quiet_) return;
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd = 0; fd < 3; ++fd) {
      if (!saved_[fd]) continue;
      ::dup2(saved_[fd].get(), fd);
      saved_[fd].reset();
    }
    platform::ReleasePlainLines();
  }
  QuietStreams(const QuietStreams&) = delete;
  QuietStreams& operator=(const QuietStreams&) = delete;

 private:
  platform::UniqueFd saved_[3];
  bool quiet_ = false;
};

// A reason on the standard error, its outside text made visible.
void Complain(std::string_view reason) {
  std::fprintf(stderr, "vexo: %s\n", VisibleText(reason).c_str());
}

// Writes the screen where the options say; gives the exit code. Every way
// the screen is not written whole is said on the standard error.
int WriteScreen(const platform::TextScreen& screen, const RenderOptions& o,
                const BitmapFont* font) {
  if (!o.png) {
    const std::string text = ScreenText(screen, !o.plain);
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const int writeError = errno;
    if (std::fflush(stdout) != 0 || !written || std::ferror(stdout) != 0) {
      Complain(std::string("cannot write the screen to the standard output: ") +
               std::strerror(written ? errno : writeError));
      return kNotWritten;
    }
    return kRendered;
  }
  std::string error;
  if (!WritePng(*o.png, DrawScreen(screen, *font, o.scale), &error)) {
    Complain(error);
    return kNotWritten;
  }
  return kRendered;
}

}  // namespace

int RunRender(const RenderOptions& o, platform::StackMeter& stack) {
  KeyScript script = ParseKeyNames(o.keys);
  if (!script.error.empty()) {
    Complain("--keys: " + script.error);
    return kUsageExitCode;
  }
  // The font is loaded before the run, so that a missing one costs no run.
  std::optional<BitmapFont> font;
  if (o.png) {
    std::string error;
    font = LoadPsfFont(o.fontPath.empty() ? kVgaFontPath : o.fontPath, &error);
    if (!font) {
      Complain(error + " (Debian package console-data)");
      return kNotWritten;
    }
  }
  std::string heapError;
  std::unique_ptr<platform::Heap> heap = platform::Heap::CreateForProgram(o.heapSize, &heapError);
  if (!heap) {
    std::fprintf(stderr, "vexo: %s\n", heapError.c_str());
    return kUsageExitCode;
  }

  platform::PlaybackConsole console;
  for (const platform::InputEvent& e : script.events) console.Push(e);
  std::optional<QuietStreams> quiet;
  // Once every key has been played the job is done: the screen is written
  // and the program ends there, as it would end on a fatal box, without
  // playing anything more.
  console.OnDone([&](const platform::TextScreen& shown) {
    quiet.reset();
    platform::EndProgram(WriteScreen(shown, o, font ? &*font : nullptr));
  });
  platform::Machine machine(console);
  platform::SystemCalendarClock clock;
  platform::SilentSpeaker speaker;
  // The program's own endings (a fatal box, the 37th list entry) and the one
  // above unwind to here: the run is over, with that exit code.
  try {
    Shell shell(machine, *heap, stack, clock, speaker);
    shell.SetRestricted(o.restricted);
    shell.SetEncoding(o.encoding);
    shell.output().SetPrinter(platform::MakePrinter(o.printer));
    quiet.emplace();
    shell.Run(o.document);
  } catch (const platform::ProgramEnd& end) { return end.code(); }
  quiet.reset();
  // The program ended by itself, before or without waiting for more keys.
  if (console.Remaining() > 0) {
    std::fprintf(stderr, "vexo: the program ended with %zu key(s) not played\n",
                 console.Remaining());
  }
  return WriteScreen(console.Shown(), o, font ? &*font : nullptr);
}

}  // namespace vexo::render
