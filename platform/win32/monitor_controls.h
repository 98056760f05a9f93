// Platform-private control of the stand-in's monitors, for tests: system code never includes it.
#pragma once
#include <windows.h>

constexpr int kMaxStandInMonitors = 8;
// Reports these monitors (virtual-screen pixels, the first primary) instead of the screen alone;
// a count of 0 brings back the screen.
void Win32SetMonitors(const RECT* rects, int count);
// The rectangle over every set monitor; false while the screen alone is reported.
bool Win32VirtualScreen(RECT* screen);
