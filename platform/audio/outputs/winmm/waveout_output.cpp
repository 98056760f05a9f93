// The sound device on Windows: winmm waveOut, 16-bit stereo PCM. A feeder thread refills each
// buffer the device hands back (the device signals an event), since the waveOut callback itself
// may not call waveOutWrite.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdint>

#include "platform/audio/outputs/audio_output.h"
#include "platform/audio/mixer.h"

namespace {

// Four buffers of 2048 frames: at 44100 Hz each lasts about 46 ms, about 186 ms queued in all.
constexpr int kBufferCount = 4;
constexpr int kBufferFrames = 2048;

struct WaveOutState {
  HWAVEOUT device = nullptr;
  HANDLE doneEvent = nullptr;
  HANDLE feeder = nullptr;
  // Set by Close with InterlockedExchange and read by the feeder thread after each wake.
  volatile LONG quitting = 0;
  WAVEHDR headers[kBufferCount] = {};
  // Each buffer's own samples, which the device reads until it hands that header back marked
  // WHDR_DONE.
  int16_t pcm[kBufferCount][2 * kBufferFrames] = {};
  // One scratch mix shared by all buffers: Open uses it before the feeder thread starts, and
  // afterwards only that thread does.
  float mix[2 * kBufferFrames] = {};
};

WaveOutState waveOut;

void FillAndQueue(WAVEHDR& header, int16_t* pcm) {
  MixAudio(waveOut.mix, kBufferFrames);
  for (int i = 0; i < 2 * kBufferFrames; ++i) {
    pcm[i] = static_cast<int16_t>(waveOut.mix[i] * 32767.0f);
  }
  // Cleared before queueing, so the feeder never refills a buffer the device still holds.
  header.dwFlags &= ~WHDR_DONE;
  waveOutWrite(waveOut.device, &header, sizeof header);
}

DWORD WINAPI FeedDevice(LPVOID) {
  // The event is auto-reset, so one wake may stand for several finished buffers; each wake
  // therefore checks all four. Close sets quitting and then signals, which ends this loop.
  while (WaitForSingleObject(waveOut.doneEvent, INFINITE) == WAIT_OBJECT_0 && !waveOut.quitting) {
    for (int i = 0; i < kBufferCount; ++i) {
      if (waveOut.headers[i].dwFlags & WHDR_DONE) FillAndQueue(waveOut.headers[i], waveOut.pcm[i]);
    }
  }
  return 0;
}

bool Available() { return waveOutGetNumDevs() > 0; }

bool Open(int rate) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = static_cast<DWORD>(rate);
  format.wBitsPerSample = 16;
  // Two channels of two bytes each.
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  // Auto-reset and initially unsignalled; winmm signals it as buffers finish.
  waveOut.doneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (waveOut.doneEvent == nullptr) return false;
  if (waveOutOpen(&waveOut.device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(waveOut.doneEvent),
                  0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    CloseHandle(waveOut.doneEvent);
    waveOut.doneEvent = nullptr;
    return false;
  }
  // Paused until BASS_Start; the buffers are queued now so the device has them at once.
  waveOutPause(waveOut.device);
  for (int i = 0; i < kBufferCount; ++i) {
    WAVEHDR& header = waveOut.headers[i];
    // Zeroed so that flags left from an earlier open do not reach waveOutPrepareHeader.
    header = WAVEHDR();
    header.lpData = reinterpret_cast<LPSTR>(waveOut.pcm[i]);
    header.dwBufferLength = sizeof waveOut.pcm[i];
    waveOutPrepareHeader(waveOut.device, &header, sizeof header);
    FillAndQueue(header, waveOut.pcm[i]);
  }
  // Cleared before the thread starts, so a reopen after Close feeds again.
  waveOut.quitting = 0;
  waveOut.feeder = CreateThread(nullptr, 0, FeedDevice, nullptr, 0, nullptr);
  return true;
}

void Start() {
  if (waveOut.device != nullptr) waveOutRestart(waveOut.device);
}

void Stop() {
  if (waveOut.device != nullptr) waveOutPause(waveOut.device);
}

void Close() {
  if (waveOut.device == nullptr) return;
  // The feeder is stopped and joined first, so it cannot queue a buffer after the reset below.
  InterlockedExchange(&waveOut.quitting, 1);
  SetEvent(waveOut.doneEvent);
  if (waveOut.feeder != nullptr) {
    WaitForSingleObject(waveOut.feeder, INFINITE);
    CloseHandle(waveOut.feeder);
  }
  // Returns every queued buffer to the application, so each header can be unprepared.
  waveOutReset(waveOut.device);
  for (WAVEHDR& header : waveOut.headers) {
    waveOutUnprepareHeader(waveOut.device, &header, sizeof header);
  }
  waveOutClose(waveOut.device);
  CloseHandle(waveOut.doneEvent);
  waveOut.device = nullptr;
  waveOut.doneEvent = nullptr;
  waveOut.feeder = nullptr;
}

// The feeder thread keeps the device supplied, so this slot has nothing to do.
void Nothing() {}

const AudioOutput waveOutOutput = {"waveOut", true, Available, Open, Start, Stop, Close, Nothing};

}  // namespace

const AudioOutput* DeviceAudioOutput() { return &waveOutOutput; }
