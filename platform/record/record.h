// Recording of runs, on both platforms: a virtual millisecond clock (VESPERGLEN_FRAME_MS),
// captured frames (VESPERGLEN_CAPTURE, VESPERGLEN_CAPTURE_EVERY) and bounded runs
// (VESPERGLEN_FRAMES), and a trace of start-up (VESPERGLEN_TRACE). The system calls
// RecordBeforePresent and RecordAfterPresent around each present and RecordLoadingStep after each
// step of start-up; everything else stays inside platform/.
#pragma once
#include <windows.h>
#include <cstdint>
#include <ctime>
#include <string>

struct IDirect3DDevice8;

// True when VESPERGLEN_FRAME_MS is set: timeGetTime then starts at 0 and moves only at presents.
bool VirtualClockActive();
// VESPERGLEN_WALL_CLOCK="YYYY-MM-DD HH:MM[:SS]": the local time a run starts from, in *start
// (tm_isdst -1, for mktime). False when it is unset, or not such a time (said once on stderr).
bool WallClockStart(tm* start);
// The virtual clock's current value in milliseconds.
DWORD VirtualClockNow();
// Advances the virtual clock by the frame length; no effect when it is not active.
void VirtualClockAdvance();

// Right before every IDirect3DDevice8::Present: captures the back buffer when asked. Not after
// it: a discarding swap chain leaves the back buffer undefined once presented.
void RecordBeforePresent(IDirect3DDevice8* device);
// After every IDirect3DDevice8::Present: advances the virtual clock, and posts WM_QUIT after the
// VESPERGLEN_FRAMES-th present.
void RecordAfterPresent(IDirect3DDevice8* device);

// With VESPERGLEN_TRACE set, prints on stderr that `step` is done, with the milliseconds since
// the process started and the Unix time. The first two presents (the black frame and the first
// scene frame) are traced too.
void RecordLoadingStep(const char* step);

// A path given in the environment, relative to the folder the run started in (the program moves
// into its data folder before it records anything); an absolute path is kept as it is.
std::string PathFromRunStart(const char* path);
