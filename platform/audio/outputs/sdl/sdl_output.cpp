// The sound device on Linux: SDL2 audio, float stereo, pulling the mix from SDL's audio thread.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "platform/audio/mixer.h"
#include "platform/audio/outputs/audio_output.h"

namespace {

SDL_AudioDeviceID device = 0;
bool startedSubsystem = false;

void SDLCALL FillBuffer(void*, Uint8* stream, int length) {
  MixAudio(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

// The dummy and disk drivers play to nobody; the saver is meant to run on silently then.
bool IsRealDriver(const char* driver) {
  return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "disk") != 0;
}

// Without a sound card, ALSA's library writes a line to stderr for each step of failing to open
// the default device (eight or more, into the XScreenSaver log). SDL loads that library by name;
// loaded first, and kept, it gets a handler that says nothing. No ALSA, nothing to quieten.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietenAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(IgnoreAlsaMessage);
}

// Starting any subsystem connects SDL to the session bus, and only SDL_Quit lets go of it: with
// SDL's video not running (a hack drawing through Xlib, a headless run) nothing else would.
void QuitSubsystem() {
  if (startedSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (startedSubsystem && SDL_WasInit(0) == 0) SDL_Quit();
  startedSubsystem = false;
}

bool Available() {
  // A silent driver asked for by name is known without starting SDL (and its bus connection,
  // which without a session bus libdbus starts one for through the X display, and leaks).
  const char* named = std::getenv("SDL_AUDIODRIVER");
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && named != nullptr && named[0] != '\0' && !IsRealDriver(named)) return false;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    QuietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    startedSubsystem = true;
  }
  if (!IsRealDriver(SDL_GetCurrentAudioDriver())) {
    QuitSubsystem();
    return false;
  }
  return true;
}

bool Open(int rate) {
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && !Available()) return false;
  SDL_AudioSpec wanted;
  SDL_zero(wanted);
  wanted.freq = rate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = FillBuffer;
  SDL_AudioSpec obtained;
  // SDL converts to whatever the hardware takes, so the mixer always sees float stereo.
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) QuitSubsystem();
  return device != 0;
}

void Start() { SDL_PauseAudioDevice(device, 0); }

void Stop() { SDL_PauseAudioDevice(device, 1); }

void Close() {
  if (device != 0) SDL_CloseAudioDevice(device);
  device = 0;
  QuitSubsystem();
}

void Nothing() {}

const AudioOutput sdlOutput = {"SDL2", true, Available, Open, Start, Stop, Close, Nothing};

}  // namespace

const AudioOutput* DeviceAudioOutput() { return &sdlOutput; }
