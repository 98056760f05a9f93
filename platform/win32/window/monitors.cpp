// Monitors: the stand-in reports the screen as one primary monitor. On Linux the screen-saver
// daemon (XScreenSaver, xsecurelock) covers the other monitors itself. Tests may set others.
#include <windows.h>

#include <algorithm>

#include "platform/win32/monitor_controls.h"

namespace {

// Win32SetMonitors fills this table, and only the first count rects are in use.
struct MonitorTable {
  RECT rects[kMaxStandInMonitors];
  int count;  // 0: the screen alone
};
MonitorTable monitors = {};

// Handles count from 1 so that monitor 0 is not a null handle; GetMonitorInfoA subtracts the 1
// again.
HMONITOR HandleOf(int index) { return reinterpret_cast<HMONITOR>(uintptr_t(index + 1)); }

RECT MonitorRect(int index) {
  // With no table, the index is ignored and the screen size is reported from the origin.
  if (monitors.count == 0) return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return monitors.rects[index];
}

}  // namespace

void Win32SetMonitors(const RECT* rects, int count) {
  // Negative counts give 0, large ones are cut to the table's size, and null rects clear the
  // table.
  monitors.count = rects != nullptr ? std::clamp(count, 0, kMaxStandInMonitors) : 0;
  for (int i = 0; i < monitors.count; ++i) monitors.rects[i] = rects[i];
}

bool Win32VirtualScreen(RECT* screen) {
  if (monitors.count == 0) return false;
  *screen = monitors.rects[0];
  // Builds the bounding box of all rects: {0,0,1920,1080} and {1920,-200,3200,824} give
  // {0,-200,3200,1080}.
  for (int i = 1; i < monitors.count; ++i) {
    const RECT& r = monitors.rects[i];
    *screen = RECT{std::min(screen->left, r.left), std::min(screen->top, r.top), std::max(screen->right, r.right),
                   std::max(screen->bottom, r.bottom)};
  }
  return true;
}

BOOL EnumDisplayMonitors(HDC, LPCRECT, MONITORENUMPROC proc, LPARAM data) {
  if (proc == nullptr) return FALSE;
  // At least one monitor is reported; a FALSE from proc stops the loop, yet the call still returns
  // TRUE, and the DC and clip rectangle are ignored.
  for (int i = 0; i < std::max(monitors.count, 1); ++i) {
    RECT rect = MonitorRect(i);
    if (!proc(HandleOf(i), nullptr, &rect, data)) break;
  }
  return TRUE;
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  // A null handle gives index -1 and is refused.
  int index = int(reinterpret_cast<uintptr_t>(monitor)) - 1;
  if (index < 0 || index >= std::max(monitors.count, 1) || info == nullptr || info->cbSize < sizeof(MONITORINFO)) {
    return FALSE;
  }
  info->rcMonitor = MonitorRect(index);
  // The work area is the whole monitor.
  info->rcWork = info->rcMonitor;
  info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}
