/*
 * Puts a black topmost popup over each monitor other than the primary while the full-screen saver
 * runs. CoverOtherMonitors registers the cover class and enumerates the monitors; CoverMonitor
 * makes one window per non-primary monitor and records it in monitorCovers. Covers pass input to
 * SaverWindowProc, so it ends the run as on the saver window. RemoveMonitorCovers destroys them
 * and unregisters the class.
 */
#include "app/monitor_covers.h"

#include "app/saver_window.h"
#include "core/app_state.h"

HWND monitorCovers[kMaxMonitorCovers];
// The number of filled slots in monitorCovers.
int monitorCoverCount = 0;

namespace {

// Painted black by the class's brush; the rest is the saver window's procedure, so the same input
// ends the run. A cover going away does not end it: only the saver window's destruction does.
LRESULT CALLBACK CoverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_DESTROY:
    // These take the default path so the black class brush paints the cover, and a cover's
    // destruction never reaches SaverWindowProc's WM_DESTROY case, which would set quitRequested.
    case WM_NCDESTROY: return DefWindowProcA(window, message, wParam, lParam);
    default: return SaverWindowProc(window, message, wParam, lParam);
  }
}

BOOL CALLBACK CoverMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  // The primary monitor is left to the saver window, and a monitor whose info cannot be read is
  // skipped.
  if (!GetMonitorInfoA(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY) != 0) return TRUE;
  // FALSE stops the enumeration once all 16 slots are used.
  if (monitorCoverCount == kMaxMonitorCovers) return FALSE;
  const RECT& r = info.rcMonitor;
  HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kCoverWindowClass, programName,
                               WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  // A failed creation takes no slot.
  if (cover != nullptr) monitorCovers[monitorCoverCount++] = cover;
  return TRUE;
}

}  // namespace

void CoverOtherMonitors() {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = CoverWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kCoverWindowClass;
  RegisterClassExA(&windowClass);
  EnumDisplayMonitors(nullptr, nullptr, CoverMonitor, 0);
}

void RemoveMonitorCovers() {
  for (int i = 0; i < monitorCoverCount; ++i) {
    // A cover already gone is skipped.
    if (IsWindow(monitorCovers[i])) DestroyWindow(monitorCovers[i]);
  }
  // Reset so a second call finds nothing left to destroy.
  monitorCoverCount = 0;
  UnregisterClassA(kCoverWindowClass, GetModuleHandleA(nullptr));
}
