#include "platform/window/sdl_video.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/window/window_input.h"

namespace vexo::platform {
namespace {

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

// SDL's drivers that show nothing: a window there can never be seen or closed.
bool ShowsNothing(const char* driver) {
  return driver != nullptr &&
         (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

bool DisplayNamed() {
  return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("SDL_VIDEODRIVER");
}

bool InitSdlVideo(std::string* error) {
  if (!DisplayNamed()) {
    if (error) *error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // A window's surface goes to the display as it is (X11: shared memory), not
  // through a texture of a GPU renderer, which would load OpenGL (a software
  // rasteriser where there is no GPU) to copy the same pixels.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("no display: ") + SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (ShowsNothing(driver) && (asked == nullptr || std::strcmp(asked, driver) != 0)) {
    if (error) *error = std::string("no display (SDL found only its ") + driver + " driver)";
    QuitSdlVideo();
    return false;
  }
  return true;
}

void QuitSdlVideo() {
  // SDL wakes a wait for events by sending an event to the window on a
  // second connection to the X server, and the server may see the window
  // destroyed (on the first connection) before that event: an error, which
  // SDL reads when it closes that connection, after putting Xlib's default
  // handler back, which ends the process with exit code 1. On X11 the
  // connections go with the process instead (the window is gone already).
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The last part of SDL in use takes SDL down with it.
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

int LargestScaleOnDisplay(int pictureW, int pictureH, int maxScale) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 && SDL_GetDisplayBounds(0, &usable) != 0) {
    return 1;
  }
  return LargestScaleThatFits(usable.w, usable.h, pictureW, pictureH, maxScale);
}

}  // namespace vexo::platform
