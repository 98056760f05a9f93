// The WAV-file output: hears a run without a sound device, in step with the clock the run keeps.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hints.h"

#include "platform/audio/outputs/audio_output.h"
#include "platform/audio/mixer.h"
#include "platform/audio/decoders/wav_format.h"
#include "record.h"

namespace {

// The one shared state of this output: ConfigureWavFileOutput sets the path and clock, Open resets
// the counters, and Start, CatchUp and Close advance them.
struct WavFileState {
  std::string configuredPath;
  unsigned (*clock)() = nullptr;
  std::FILE* file = nullptr;
  int rate = 44100;
  bool running = false;
  unsigned startTime = 0;
  uint64_t framesBefore = 0;  // written before the last BASS_Start
  // Stereo frames already in the file; FramesDue is compared against it so each frame is written
  // once.
  uint64_t framesWritten = 0;
};

WavFileState wav;

unsigned SystemClock() { return timeGetTime(); }

// Frames that belong in the file by now; the clock wraps at 2^32 ms like timeGetTime.
uint64_t FramesDue() {
  // Unsigned subtraction survives the wrap: a start of 4294967000 and a clock of 200 give 496 ms.
  const unsigned elapsed = wav.clock() - wav.startTime;
  // Multiplying in 64 bits before dividing truncates once: 496 ms at 44100 Hz adds 21873 frames.
  return wav.framesBefore + static_cast<uint64_t>(elapsed) * wav.rate / 1000;
}

// Pulls at most 1024 interleaved stereo frames per pass, so the stack buffers stay fixed: 2500
// frames go out as 1024, 1024 and 452.
void WriteFrames(uint64_t count) {
  constexpr int kChunk = 1024;
  float mix[2 * kChunk];
  int16_t pcm[2 * kChunk];
  while (count > 0) {
    const int frames = static_cast<int>(std::min<uint64_t>(count, kChunk));
    MixAudio(mix, frames);
    // Truncates toward zero: 1.0 gives 32767 and -0.5 gives -16383.
    for (int i = 0; i < 2 * frames; ++i) pcm[i] = static_cast<int16_t>(mix[i] * 32767.0f);
    std::fwrite(pcm, sizeof(int16_t), 2 * static_cast<size_t>(frames), wav.file);
    wav.framesWritten += static_cast<uint64_t>(frames);
    count -= static_cast<uint64_t>(frames);
  }
}

void CatchUp() {
  // While stopped nothing is due, so time spent paused adds no silence to the file.
  if (wav.file == nullptr || !wav.running) return;
  const uint64_t due = FramesDue();
  // Writes only forward; if the file is already ahead of the clock, nothing is written.
  if (due > wav.framesWritten) WriteFrames(due - wav.framesWritten);
}

bool Open(int rate) {
  // A configured path wins over the hint; with neither, Open fails.
  const char* path = wav.configuredPath.empty() ? HintText("VESPERGLEN_AUDIO_OUT")
                                                : wav.configuredPath.c_str();
  // Open works even without ConfigureWavFileOutput being called first.
  if (wav.clock == nullptr) wav.clock = SystemClock;
  if (path == nullptr) return false;
  std::string fullPath = PathFromRunStart(path);
  if ((wav.file = std::fopen(fullPath.c_str(), "wb")) == nullptr) {
    std::fprintf(stderr, "could not write %s\n", fullPath.c_str());
    return false;
  }
  wav.rate = rate;
  wav.running = false;
  wav.framesBefore = wav.framesWritten = 0;
  // A header that records 0 frames; Close seeks back and rewrites it with the real count.
  WriteWavHeader(wav.file, rate, 0);
  return true;
}

void Start() {
  if (wav.running) return;
  // Repeated Start calls return early above, so they cannot move this origin; folding the written
  // frames into framesBefore keeps any paused interval out of FramesDue.
  wav.startTime = wav.clock();
  wav.framesBefore = wav.framesWritten;
  wav.running = true;
}

void Stop() {
  // Catches up first, so the file holds every frame due up to the moment of stopping.
  CatchUp();
  wav.running = false;
}

void Close() {
  if (wav.file == nullptr) return;
  Stop();
  // The sizes are known only now; a run cut short leaves a header that says 0.
  const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(wav.framesWritten, 0x3ffffff0));
  std::fseek(wav.file, 0, SEEK_SET);
  WriteWavHeader(wav.file, wav.rate, frames);
  std::fclose(wav.file);
  wav.file = nullptr;
}

bool Always() { return true; }

const AudioOutput wavOutput = {"wav file", false, Always, Open, Start, Stop, Close, CatchUp};

}  // namespace

const AudioOutput* WavFileAudioOutput() { return &wavOutput; }

void ConfigureWavFileOutput(const char* path, unsigned (*clock)()) {
  // A null path clears the configured one, so Open falls back to the hint; call this before Open.
  wav.configuredPath = path != nullptr ? path : "";
  wav.clock = clock != nullptr ? clock : SystemClock;
}
