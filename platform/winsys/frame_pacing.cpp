/*
 * Picks a frame rate and sleeps between frames. The cap is the user's positive hint, else a
 * battery rate when the system reports no AC line, else none. The paced rate is the lower of cap
 * and refresh rate, with 60 used when the refresh rate is unknown. WinsysPaceFrame keeps one
 * static deadline across calls.
 */
#include "platform/winsys/frame_pacing.h"

#include <SDL.h>

#include <windows.h>

#include "hints.h"

namespace {

struct PowerReading {
  bool known;
  bool onBattery;
  DWORD takenAt;
};

PowerReading power;

bool OnBattery() {
  const DWORD now = GetTickCount();
  if (!power.known || now - power.takenAt >= kPowerCheckMs) {
    SYSTEM_POWER_STATUS status;
    power.onBattery = GetSystemPowerStatus(&status) && status.ACLineStatus == AC_LINE_OFFLINE;
    power.known = true;
    power.takenAt = now;
  }
  return power.onBattery;
}

// The system's: --max-fps, else the registry value "maxfps".
int UserCap() { return int(HintNumber(kHintFrameCap, 0)); }

}  // namespace

FrameRateCap WinsysChooseFrameRateCap(int userCap, bool onBattery) {
  if (userCap > 0) return FrameRateCap{userCap, false};
  return onBattery ? FrameRateCap{kBatteryFrameRate, true} : FrameRateCap{0, false};
}

int WinsysPacedFrameRate(int refreshRate, const FrameRateCap& cap) {
  if (refreshRate <= 0) refreshRate = 60;
  return cap.rate > 0 && cap.rate < refreshRate ? cap.rate : refreshRate;
}

uint64_t WinsysFrameWait(uint64_t now, uint64_t period, uint64_t* nextTick) {
  // Waits only when the deadline is within one period ahead. A late frame, or a deadline too far
  // ahead, restarts from now. With period 100, now 950 and next 1000, it waits 50 and next becomes
  // 1100.
  const bool ahead = *nextTick > now && *nextTick - now <= period;
  const uint64_t wait = ahead ? *nextTick - now : 0;
  *nextTick = (ahead ? *nextTick : now) + period;
  return wait;
}

FrameRateCap WinsysFrameRateCap() {
  const int user = UserCap();
  // Only asked when it can matter, so a run with a cap of its own never touches the bus.
  return WinsysChooseFrameRateCap(user, user == 0 && OnBattery());
}

void WinsysPaceFrame(int refreshRate) {
  static uint64_t nextTick = 0;
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t period = frequency / uint64_t(WinsysPacedFrameRate(refreshRate, WinsysFrameRateCap()));
  const uint64_t wait = WinsysFrameWait(SDL_GetPerformanceCounter(), period, &nextTick);
  if (wait > 0) SDL_Delay(Uint32(wait * 1000 / frequency));
}
