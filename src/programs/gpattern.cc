// gpattern: the CGA graphics test pattern. It draws the pattern, shows it (in
// a window, on a sixel terminal or as gpattern.png) and waits for Enter: a
// line on the standard input, or Enter (or closing) in the window. Where the
// screen cannot be shown at all (the PNG cannot be written), it says why and
// ends at once with exit code 1.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pattern/pattern.h"
#include "platform/graphics/display/displays.h"
#include "platform/graphics/graphics.h"
#include "platform/in_place_file.h"
#include "platform/resident/resident_client.h"
#include "platform/resident/resident_manager.h"
#include "platform/sound/millisecond_clock.h"
#include "support/version.h"
#include "support/visible_text.h"

namespace {

using namespace vexo;
using namespace vexo::platform;

constexpr int kPollMs = 10;
constexpr int kNotShownExitCode = 1;

// Waits for Enter. The standard input is read as lines; once it ends, only the
// display's keyboard can still end the wait (without one, the end of input
// does). A display that reads the terminal itself takes the keys instead.
void WaitForEnter(GraphicsDisplay& display, KeyboardHook* hook) {
  bool stdinOpen = !(display.ReadsTerminal() && ::isatty(STDIN_FILENO));
  for (;;) {
    if (stdinOpen) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      int ready = ::poll(&p, 1, display.HasKeyboard() ? kPollMs : -1);
      if (ready > 0) {
        char buf[256];
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0 && std::memchr(buf, '\n', static_cast<std::size_t>(n)) != nullptr) return;
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) stdinOpen = false;
      }
    }
    if (!display.HasKeyboard()) {
      if (!stdinOpen) return;
      continue;
    }
    std::optional<InputEvent> e = display.WaitEvent(stdinOpen ? 0 : -1);
    if (!e) continue;
    if (e->kind != InputEvent::Kind::kKey) {
      if (hook != nullptr) hook->SeeEvent(*e);
      continue;
    }
    if (hook != nullptr && hook->TakeKey(e->key, e->shift)) continue;
    if (e->key == keys::kEnter) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // A PNG beyond the file size limit is reported and removed, not cut short.
  IgnoreFileSizeSignal();
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("gpattern %s\n", vexo::kSuiteVersion);
    return 0;
  }
  pattern::PatternChoice choice = pattern::ChoosePattern(args);
  Graphics graphics;
  if (graphics.RegisterDriver(CgaDriver()) < 0) {
    std::puts("Register BGI Driver Error. ");
    return 0;
  }
  const char* wanted = std::getenv("VEXO_GRAPHICS");
  std::unique_ptr<GraphicsDisplay> display = ChooseDisplay("gpattern", wanted ? wanted : "");
  graphics.AttachDisplay(display.get());
  graphics.InitGraph(choice.driver, choice.mode, "");
  pattern::DrawPattern(graphics, choice.mode);
  graphics.Present();
  if (std::string error = display->ShowError(); !error.empty()) {
    graphics.CloseGraph();
    std::fprintf(stderr, "gpattern: cannot show the screen: %s\n", VisibleText(error).c_str());
    return kNotShownExitCode;
  }

  // The hot keys of the residents, checked on the window's keyboard.
  SteadyMillisecondClock clock;
  std::unique_ptr<HotKeyRelay> relay;
  if (auto dir = ResidentDirectory(nullptr)) {
    relay = std::make_unique<HotKeyRelay>(
        *dir, [&graphics] { return graphics.State(); }, clock);
    relay->NoteFocus();
  }
  WaitForEnter(*display, relay.get());
  graphics.CloseGraph();
  // The screen is the text screen again: a capture asked for now finds no
  // graphics to save.
  if (relay) relay->NoteFocus();
  return 0;
}
