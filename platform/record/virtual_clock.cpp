// The virtual millisecond clock of recorded runs: with VESPERGLEN_FRAME_MS=n, time starts at 0
// and moves by exactly n at each present, so runs are reproducible frame for frame.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "hints.h"
#include "record.h"

namespace {

DWORD virtualNow = 0;

// Read on every call so the variable can be set at any time before the first frame.
bool FrameLength(DWORD* length) {
  const long long value = HintNumber("VESPERGLEN_FRAME_MS", -1);
  if (value < 0) return false;
  *length = DWORD(value);
  return true;
}


}  // namespace

bool WallClockStart(tm* start) { return HintLocalTime("VESPERGLEN_WALL_CLOCK", start); }

bool VirtualClockActive() {
  DWORD length;
  return FrameLength(&length);
}

DWORD VirtualClockNow() { return virtualNow; }

void VirtualClockAdvance() {
  DWORD length;
  if (FrameLength(&length)) virtualNow += length;
}
