// What music costs: for each file given, the processor time of mixing 60 s of it in the 1024-frame
// pieces an output asks for, the longest piece, and, with a thread mixing as a sound device does
// (a piece every 23 ms), how long a frame loop's sound calls wait: one every millisecond for 10 s,
// so that they meet the mixing whenever it holds the lock. Prints figures, judges nothing.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <atomic>
#include <thread>
#include <vector>

#include "bass.h"
#include "platform/audio/mixer.h"

namespace {

constexpr int kRate = 44100;
constexpr int kPiece = 1024;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

HSTREAM Play(int device, const char* path) {
  if (!BASS_Init(device, kRate, 0, nullptr)) return 0;
  HSTREAM stream = BASS_StreamCreateFile(FALSE, path, 0, 0, 0);
  if (stream != 0 && BASS_Start() && BASS_StreamPlay(stream, FALSE, BASS_SAMPLE_LOOP)) return stream;
  BASS_Free();
  return 0;
}

void MeasureMixing(const char* path) {
  if (Play(0, path) == 0) {
    std::printf("%s: not played\n", path);
    return;
  }
  std::vector<float> out(2 * kPiece);
  const int pieces = 60 * kRate / kPiece;
  double total = 0, longest = 0;
  for (int i = 0; i < pieces; ++i) {
    const auto start = Clock::now();
    MixAudio(out.data(), kPiece);
    const double ms = MillisecondsSince(start);
    total += ms;
    longest = std::max(longest, ms);
  }
  std::printf("%s: %.1f ms of mixing per second of music, longest piece %.2f ms\n", path, total / 60, longest);
  BASS_Free();
}

void MeasureFrameWaits(const char* path) {
  HSTREAM stream = Play(0, path);
  if (stream == 0) {
    std::printf("%s: not played\n", path);
    return;
  }
  std::atomic<bool> done{false};
  std::thread device([&done] {
    std::vector<float> out(2 * kPiece);
    while (!done) {
      MixAudio(out.data(), kPiece);
      std::this_thread::sleep_for(std::chrono::microseconds(1000000 * kPiece / kRate));
    }
  });
  double total = 0, longest = 0;
  int over1ms = 0;
  const int calls = 10000;
  for (int i = 0; i < calls; ++i) {
    const auto start = Clock::now();
    BASS_ChannelIsActive(stream);
    const double ms = MillisecondsSince(start);
    total += ms;
    longest = std::max(longest, ms);
    if (ms > 1.0) ++over1ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  done = true;
  device.join();
  std::printf("%s: a sound call of the frame loop waits %.3f ms on average, %.2f ms at most, over 1 ms in %d of %d\n",
              path, total / calls, longest, over1ms, calls);
  BASS_Free();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vesperglen_mixer_bench MUSIC...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) MeasureMixing(argv[i]);
  for (int i = 1; i < argc; ++i) MeasureFrameWaits(argv[i]);
  return 0;
}
