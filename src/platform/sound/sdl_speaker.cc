#include "platform/sound/sdl_speaker.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "platform/sound/tone_renderer.h"
#include "platform/unique_fd.h"

namespace vexo::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSampleRate = 44100;
constexpr Uint16 kBufferSamples = 256;
// The least delay between making a tone and hearing it; raised to three
// buffers where the device insists on larger ones.
constexpr std::int64_t kMinLatencyNs = 30'000'000;
constexpr std::int64_t kDrainLimitNs = 500'000'000;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Sends standard error to /dev/null while it lives: SDL and alsa-lib write
// their complaints there, and the terminal shows the text screen.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_.reset(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
    UniqueFd null(open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (saved_ && null) dup2(null.get(), STDERR_FILENO);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_) dup2(saved_.get(), STDERR_FILENO);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  UniqueFd saved_;
};

// The open speaker, closed by an exit hook when the program ends through
// std::exit (where destructors of main's objects do not run): the audio thread
// must be stopped before the process tears itself down.
SdlSpeaker* openSpeaker = nullptr;
bool exitHookSet = false;

// The few SDL functions the speaker calls. The library is loaded at the first
// tone, not linked: SDL brings some fifty shared libraries with it, and
// loading them at every start would slow down starting the program.
struct SdlApi {
  decltype(&SDL_SetHint) SetHint = nullptr;
  decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
};

template <typename F>
bool Find(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}

// The SDL library, loaded once and kept for the rest of the program (its
// audio thread must never outlive its code). False when it cannot be had.
bool LoadSdl(SdlApi& api) {
  static void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  return library != nullptr && Find(library, "SDL_SetHint", api.SetHint) &&
         Find(library, "SDL_InitSubSystem", api.InitSubSystem) &&
         Find(library, "SDL_QuitSubSystem", api.QuitSubSystem) &&
         Find(library, "SDL_OpenAudioDevice", api.OpenAudioDevice) &&
         Find(library, "SDL_PauseAudioDevice", api.PauseAudioDevice) &&
         Find(library, "SDL_CloseAudioDevice", api.CloseAudioDevice);
}

}  // namespace

struct SdlSpeaker::Impl {
  enum class State { kClosed, kOpen, kFailed };

  State state = State::kClosed;
  SdlApi sdl;
  SDL_AudioDeviceID device = 0;
  int rate = kSampleRate;
  std::int64_t latencyNs = kMinLatencyNs;
  std::int64_t lastEventNs = 0;

  // Handed from the program to the audio thread.
  std::mutex mutex;
  std::vector<ToneEvent> incoming;

  // The audio thread's own, from the device's opening on.
  std::optional<ToneRenderer> renderer;
  std::vector<ToneEvent> arrived;

  void Open();
  void Push(std::uint16_t toneHz);
  void Render(Sint16* out, int count);

  static void Callback(void* self, Uint8* stream, int len) {
    static_cast<Impl*>(self)->Render(reinterpret_cast<Sint16*>(stream),
                                     len / static_cast<int>(sizeof(Sint16)));
  }
};

void SdlSpeaker::Impl::Open() {
  state = State::kFailed;
  QuietStderr quiet;
  if (!LoadSdl(sdl)) return;
  // The program handles its own signals and terminal.
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &Impl::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device = sdl.OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    sdl.QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  rate = have.freq;
  std::int64_t bufferNs = std::int64_t{have.samples} * 1'000'000'000 / rate;
  latencyNs = std::max(kMinLatencyNs, 3 * bufferNs);
  renderer.emplace(rate, latencyNs);
  state = State::kOpen;
  sdl.PauseAudioDevice(device, 0);
}

void SdlSpeaker::CloseOnExit() {
  if (openSpeaker != nullptr) openSpeaker->Close();
}

void SdlSpeaker::Close() {
  Impl& s = *impl_;
  if (s.state != Impl::State::kOpen) return;
  // Let what was made be heard: the last event plays a latency after it was
  // made, and the buffers behind it still have to reach the device.
  std::int64_t until =
      std::min(s.lastEventNs + 2 * s.latencyNs + 20'000'000, NowNs() + kDrainLimitNs);
  std::int64_t left = until - NowNs();
  if (left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
  QuietStderr quiet;
  s.sdl.CloseAudioDevice(s.device);
  s.sdl.QuitSubSystem(SDL_INIT_AUDIO);
  s.state = Impl::State::kFailed;
  openSpeaker = nullptr;
}

void SdlSpeaker::Impl::Push(std::uint16_t toneHz) {
  lastEventNs = NowNs();
  std::lock_guard<std::mutex> lock(mutex);
  incoming.push_back(ToneEvent{toneHz, lastEventNs});
}

void SdlSpeaker::Impl::Render(Sint16* out, int count) {
  const std::int64_t now = NowNs();
  arrived.clear();
  {
    std::lock_guard<std::mutex> lock(mutex);
    arrived.swap(incoming);
  }
  renderer->Render(std::span<std::int16_t>(out, static_cast<std::size_t>(count)), now, arrived);
}

SdlSpeaker::SdlSpeaker() : impl_(std::make_unique<Impl>()) {}

SdlSpeaker::~SdlSpeaker() { Close(); }

void SdlSpeaker::On(std::uint16_t hz) {
  Impl& s = *impl_;
  if (s.state == Impl::State::kClosed) {
    s.Open();
    if (s.state == Impl::State::kOpen) {
      openSpeaker = this;
      if (!exitHookSet) exitHookSet = std::atexit(&SdlSpeaker::CloseOnExit) == 0;
    }
  }
  if (s.state != Impl::State::kOpen) return;
  s.Push(hz);
}

void SdlSpeaker::Off() {
  Impl& s = *impl_;
  if (s.state != Impl::State::kOpen) return;
  s.Push(0);
}

bool SdlSpeaker::DeviceOpen() const { return impl_->state == Impl::State::kOpen; }

}  // namespace vexo::platform
