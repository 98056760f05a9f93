// Monitors: the stand-in reports the screen as one primary monitor. On Linux the screen-saver
// daemon (XScreenSaver, xsecurelock) covers the other monitors itself.
#include <windows.h>

namespace {
const HMONITOR kPrimaryMonitor = reinterpret_cast<HMONITOR>(uintptr_t(1));
}  // namespace

BOOL EnumDisplayMonitors(HDC, LPCRECT, MONITORENUMPROC proc, LPARAM data) {
  if (proc == nullptr) return FALSE;
  RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  proc(kPrimaryMonitor, nullptr, &screen, data);
  return TRUE;
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  if (monitor != kPrimaryMonitor || info == nullptr || info->cbSize < sizeof(MONITORINFO)) return FALSE;
  info->rcMonitor = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  info->rcWork = info->rcMonitor;
  info->dwFlags = MONITORINFOF_PRIMARY;
  return TRUE;
}
