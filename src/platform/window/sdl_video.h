#pragma once
// SDL's video for the suite's windows (vexo's text screen, gpattern's CGA
// screen), brought up the same way for both, and the facts of the display a
// window needs before it opens.
//
// Call order: InitSdlVideo; when it succeeded, windows, then QuitSdlVideo
// once. Nothing above the platform layer calls these.

#include <string>

namespace vexo::platform {

// True when the environment names a display to open windows on (DISPLAY,
// WAYLAND_DISPLAY) or an SDL video driver (SDL_VIDEODRIVER).
bool DisplayNamed();

// Brings SDL's video up with the suite's settings: SDL installs no signal
// handlers of its own (SIGINT and SIGTERM keep their meaning), the screen
// saver may run, scaling is nearest-neighbour, and a window's surface is
// shown as it is (not through a GPU texture). Fails with the reason when
// no display can be reached: none is named, SDL cannot open it, or SDL finds
// only a driver that shows nothing (offscreen, dummy), which counts only when
// SDL_VIDEODRIVER names it (as tests do).
bool InitSdlVideo(std::string* error);
// Takes SDL's video down again (and SDL with it when nothing else of it is in
// use); on X11 it stays up until the process ends, its windows destroyed.
void QuitSdlVideo();

// The largest whole scale, from 1 to `maxScale`, at which a picture of
// pictureW x pictureH fits the usable area of the display windows open on
// (the screen without its panels and docks). Needs InitSdlVideo.
int LargestScaleOnDisplay(int pictureW, int pictureH, int maxScale);

}  // namespace vexo::platform
