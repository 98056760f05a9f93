// Platform-internal: how often a present that waits for the retrace shows a frame. At the display's
// refresh rate, or slower under a cap: the user's (--max-fps N, else the registry value "maxfps",
// which the system hands down as the hint "frame-cap"; 0 or none means the refresh rate) or, on battery without one of the user's, 30 a second.
#pragma once
#include <cstdint>

constexpr int kBatteryFrameRate = 30;
// How long a battery reading stands before UPower is asked again.
constexpr uint32_t kPowerCheckMs = 60000;

struct FrameRateCap {
  int rate;      // frames a second; 0: none, the refresh rate
  bool battery;  // the battery's cap rather than the user's
};

// The cap in force for a user's cap (0: none) and the power state.
FrameRateCap WinsysChooseFrameRateCap(int userCap, bool onBattery);
// The frame rate presents are held to on a display refreshing `refreshRate` times a second.
int WinsysPacedFrameRate(int refreshRate, const FrameRateCap& cap);
// Frames are due on a grid `period` ticks apart. Returns how long to wait at `now` for the frame
// due at *nextTick and moves *nextTick on by a period; a late frame, or a due time more than a
// period away (the clock or the rate changed), starts the grid afresh at `now` instead of
// hurrying to catch up.
uint64_t WinsysFrameWait(uint64_t now, uint64_t period, uint64_t* nextTick);

// The cap of this run now: the command line's, the stored one, the battery's.
FrameRateCap WinsysFrameRateCap();
// The refresh rate to pace at where the window system's own pacing already holds frames to the
// display's: only a cap below it then counts.
constexpr int kNoRefreshLimit = 1000;
// Sleeps until the next frame is due at the capped rate.
void WinsysPaceFrame(int refreshRate);
