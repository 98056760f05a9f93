// One frame counter for every window-system driver (see frame_count.h).
#include "frame_count.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hints.h"

#include "record.h"

namespace {

// As many as a window system may give a window surfaces on.
constexpr int kMaxOutputs = 64;

struct FrameCounter {
  unsigned frames = 0;
  int seen = -1;  // -1 until the window is first seen or unseen
  unsigned framesAtSeenChange = 0;
  FrameCountOutput outputs[kMaxOutputs] = {};
  int outputCount = 0;
  std::chrono::steady_clock::time_point lastWrite;
};

FrameCounter counter;

// Read at every write, not once: a test or a check may name the file after the first frame.
const char* CountFile() {
  return HintText("VESPERGLEN_FRAME_COUNT");
}

void Write(const char* path) {
  FILE* file = std::fopen(PathFromRunStart(path).c_str(), "w");
  if (file == nullptr) return;
  std::fprintf(file, "%u\n", counter.frames);
  if (counter.seen >= 0) {
    std::fprintf(file, "window %s after %u frames\n", counter.seen != 0 ? "seen" : "unseen", counter.framesAtSeenChange);
  }
  for (int i = 0; i < counter.outputCount; ++i) {
    const FrameCountOutput& o = counter.outputs[i];
    std::fprintf(file, "output %dx%d pixels, %dx%d logical%s\n", o.pixelWidth, o.pixelHeight, o.logicalWidth,
                 o.logicalHeight, o.drawnByDevice ? ", drawn by the GPU device" : "");
  }
  std::fclose(file);
}

// A check polls the file; more than once a second would only cost the saver.
void WriteWhenDue(bool now) {
  const char* path = CountFile();
  if (path == nullptr) return;
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - counter.lastWrite < std::chrono::seconds(1)) return;
  counter.lastWrite = time;
  Write(path);
}

}  // namespace

void FrameCountShown() {
  ++counter.frames;
  WriteWhenDue(false);
}

void FrameCountSeen(bool seen) {
  if (counter.seen == int(seen)) return;
  counter.seen = int(seen);
  counter.framesAtSeenChange = counter.frames;
  WriteWhenDue(true);
}

void FrameCountOutputs(const FrameCountOutput* outputs, int count) {
  counter.outputCount = std::clamp(count, 0, kMaxOutputs);
  std::copy(outputs, outputs + counter.outputCount, counter.outputs);
  WriteWhenDue(false);
}

void FrameCountEnd() { WriteWhenDue(true); }

unsigned FramesShown() { return counter.frames; }
