// The virtual millisecond clock of recorded runs: with VESPERGLEN_FRAME_MS=n, time starts at 0
// and moves by exactly n at each present, so runs are reproducible frame for frame.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "record.h"

namespace {

DWORD virtualNow = 0;

// Read on every call so the variable can be set at any time before the first frame.
bool FrameLength(DWORD* length) {
  const char* text = std::getenv("VESPERGLEN_FRAME_MS");
  if (text == nullptr || text[0] == '\0') return false;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  if (*end != '\0' || text[0] == '-' || value > 0xFFFFFFFFul) {
    static bool reported = false;
    if (!reported) std::fprintf(stderr, "VESPERGLEN_FRAME_MS=%s is not a number of ms\n", text);
    reported = true;
    return false;
  }
  *length = DWORD(value);
  return true;
}

bool ValidDate(const tm& t) {
  return t.tm_year >= 1900 && t.tm_year <= 2200 && t.tm_mon >= 1 && t.tm_mon <= 12 &&
         t.tm_mday >= 1 && t.tm_mday <= 31 && t.tm_hour <= 23 && t.tm_min <= 59 && t.tm_sec <= 59;
}

}  // namespace

bool WallClockStart(tm* start) {
  const char* text = std::getenv("VESPERGLEN_WALL_CLOCK");
  if (text == nullptr || text[0] == '\0') return false;
  tm t{};
  char separator = 0;
  int consumed = 0;
  int fields = std::sscanf(text, "%4d-%2d-%2d%c%2d:%2d%n:%2d%n", &t.tm_year, &t.tm_mon, &t.tm_mday,
                           &separator, &t.tm_hour, &t.tm_min, &consumed, &t.tm_sec, &consumed);
  if (fields < 6 || (separator != ' ' && separator != 'T') || text[consumed] != '\0' || !ValidDate(t)) {
    static bool reported = false;
    if (!reported) {
      std::fprintf(stderr, "VESPERGLEN_WALL_CLOCK=%s is not a local time like 2026-06-21 21:25\n", text);
    }
    reported = true;
    return false;
  }
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  t.tm_isdst = -1;
  *start = t;
  return true;
}

bool VirtualClockActive() {
  DWORD length;
  return FrameLength(&length);
}

DWORD VirtualClockNow() { return virtualNow; }

void VirtualClockAdvance() {
  DWORD length;
  if (FrameLength(&length)) virtualNow += length;
}
