// Picks the window-system driver of every top-level window and routes the Win32 subset's calls,
// and the Direct3D stand-in's presents, to it.
#include "platform/winsys/winsys.h"

#include <cstdio>
#include <cstdlib>

#include "hints.h"
#include "platform/record/frame_count.h"
#include "platform/win32/monitor_controls.h"
#include "platform/winsys/wayland/wayland_driver.h"

namespace {

// Tried in this order for a new top-level window; the first that gives it a window keeps it.
// Wayland comes first: connected, it takes the saver window before the X11 host would look for a
// root window to draw a background into (and start SDL on the compositor to find one).
const WinsysDriver* const kWindowDrivers[] = {&winsysWaylandDriver, &winsysX11HostDriver, &winsysSdlDriver};
const WinsysDriver* const kAllDrivers[] = {&winsysWaylandDriver, &winsysX11HostDriver, &winsysSdlDriver,
                                           &winsysHeadlessDriver};
constexpr int kDriverCount = int(sizeof kAllDrivers / sizeof kAllDrivers[0]);

// What a driver without the entry point does.
bool NoNativeWindow(Win32Window*, WinsysNativeWindow*) { return false; }
int NoDeviceSurfaces(Win32Window*, int, int, WinsysDeviceSurface*, int) { return 0; }
void NoSurfaceCommit(Win32Window*, unsigned) {}
uint32_t* NoSharedFrame(Win32Window*, int, int) { return nullptr; }
uint32_t* SameSharedFrame(Win32Window*, uint32_t* shown) { return shown; }
void NoSharedFrameToFree(uint32_t*) {}
void PaceDeviceFrame(Win32Window*, bool waitForRetrace) {
  if (waitForRetrace && WinsysHasDisplay()) WinsysPaceToRefreshRate();
}

template <typename Entry>
void Default(Entry* entry, Entry fallback) {
  if (*entry == nullptr) *entry = fallback;
}

// The drivers as windows use them: made once, the entry points they leave null filled in.
struct FilledDrivers {
  WinsysDriver drivers[kDriverCount];
  FilledDrivers() {
    for (int i = 0; i < kDriverCount; i++) drivers[i] = WinsysWithDefaults(*kAllDrivers[i]);
  }
};

bool videoStarted = false;
bool waylandSession = false;  // our own Wayland connection is up
bool x11HostSession = false;  // a hack drawing into a named X window, without SDL video
int cursorCounter = 0;

// Waits, the pointer and the screen are SDL's once it runs (a window of its own may start it
// later), else the Wayland connection's or the X11 host's.
const WinsysDriver* SessionDriver() {
  WinsysInitVideo();
  if (WinsysSdlRunning()) return WinsysFilled(&winsysSdlDriver);
  if (waylandSession) return WinsysFilled(&winsysWaylandDriver);
  if (x11HostSession) return WinsysFilled(&winsysX11HostDriver);
  return WinsysFilled(&winsysHeadlessDriver);
}

// A record without a driver (a child, a foreign window headless) is shown nowhere.
const WinsysDriver* DriverOf(const Win32Window* window) {
  return window != nullptr && window->driver != nullptr ? window->driver : WinsysFilled(&winsysHeadlessDriver);
}

}  // namespace

WinsysDriver WinsysWithDefaults(const WinsysDriver& given) {
  WinsysDriver driver = given;
  Default(&driver.NativeWindow, NoNativeWindow);
  Default(&driver.DeviceSurfaces, NoDeviceSurfaces);
  Default(&driver.DeviceSurfaceCommitting, NoSurfaceCommit);
  Default(&driver.AllocateSharedFrame, NoSharedFrame);
  Default(&driver.NextSharedFrame, SameSharedFrame);
  Default(&driver.FreeSharedFrame, NoSharedFrameToFree);
  Default(&driver.DeviceFrameShown, PaceDeviceFrame);
  return driver;
}

const WinsysDriver* WinsysFilled(const WinsysDriver* driver) {
  static const FilledDrivers filled;
  for (int i = 0; i < kDriverCount; i++) {
    if (kAllDrivers[i] == driver) return &filled.drivers[i];
  }
  return driver;
}

void WinsysInitVideo() {
  if (videoStarted) return;
  videoStarted = true;
  LinuxInstallSignalHandlers();
  waylandSession = WaylandConnect();
  if (!waylandSession) x11HostSession = WinsysX11HostSession();
  if (!waylandSession && !x11HostSession) WinsysSdlReady();
}

bool WinsysHasDisplay() {
  WinsysInitVideo();
  return waylandSession || x11HostSession || WinsysSdlReady();
}

void WinsysCreateWindow(Win32Window* window) {
  if (window->parent != nullptr || window->foreign) return;
  window->driver = WinsysFilled(&winsysHeadlessDriver);
  if (!WinsysHasDisplay()) return;
  for (const WinsysDriver* driver : kWindowDrivers) {
    if (driver->Create(window)) {
      window->driver = WinsysFilled(driver);
      return;
    }
  }
}

void WinsysDestroyWindow(Win32Window* window) { DriverOf(window)->Destroy(window); }

void WinsysShowWindow(Win32Window* window, bool show) { DriverOf(window)->Show(window, show); }

void WinsysSetTopmost(Win32Window* window, bool topmost) { DriverOf(window)->SetTopmost(window, topmost); }

void WinsysSyncTitle(Win32Window* window) { DriverOf(window)->SetTitle(window); }

void WinsysRaiseWindow(Win32Window* window) { DriverOf(window)->Raise(window); }

void WinsysWaitForEvents(DWORD milliseconds) { SessionDriver()->WaitForEvents(milliseconds); }

bool WinsysWindowUnderPointer(Win32Window** topLevel, POINT* surfacePoint) {
  return SessionDriver()->WindowUnderPointer(topLevel, surfacePoint);
}

void WinsysPumpEvents() {
  if (LinuxTakeSignal()) PostQuitMessage(0);
  if (!WinsysHasDisplay()) return;
  winsysX11HostDriver.PumpEvents();
  if (waylandSession) winsysWaylandDriver.PumpEvents();
  if (WinsysSdlRunning()) winsysSdlDriver.PumpEvents();
}

void WinsysPresentSurface(Win32Window* topLevel) {
  topLevel->surfaceDirty = false;
  DriverOf(topLevel)->PresentSurface(topLevel);
}

void WinsysPresentDirtySurfaces() {
  for (Win32Window& window : win32Windows) {
    if (window.handle != nullptr && window.parent == nullptr && window.surfaceDirty) WinsysPresentSurface(&window);
  }
}

namespace {

// Whether a frame presented in `top` now would be seen, counted. Instead of the retrace, a present
// nobody sees waits for what may show the window again, or a timer long enough to cost next to
// nothing. A window the program has not shown yet (the black frame before the scene starts) does
// not wait.
bool FrameToBeSeen(Win32Window* top) {
  const WinsysDriver* driver = DriverOf(top);
  const bool seen = driver->FrameSeen(top);
  if ((top->style & WS_VISIBLE) != 0) FrameCountSeen(seen);
  if (!seen) {
    if ((top->style & WS_VISIBLE) != 0) driver->WaitUnseen(top, kUnseenWaitMs);
    return false;
  }
  FrameCountShown();
  return true;
}

}  // namespace

void WinsysShowFrame(HWND window, const uint32_t* pixels, int width, int height, int pitchBytes,
                    bool waitForRetrace) {
  WinsysShowChangedFrame(window, pixels, width, height, pitchBytes, waitForRetrace, nullptr, -1);
}

void WinsysShowChangedFrame(HWND window, const uint32_t* pixels, int width, int height, int pitchBytes,
                           bool waitForRetrace, const RECT* changed, int changedCount) {
  Win32Window* top = Win32TopLevelOf(Win32FindWindow(window));
  if (top == nullptr) return;
  if (!FrameToBeSeen(top)) {
    top->frameMissed = true;
    return;
  }
  const WinsysDriver* driver = DriverOf(top);
  if (changedCount < 0 || top->frameMissed || driver->ShowChangedFrame == nullptr) {
    driver->ShowFrame(top, pixels, width, height, pitchBytes, waitForRetrace);
  } else {
    driver->ShowChangedFrame(top, pixels, width, height, pitchBytes, waitForRetrace, changed, changedCount);
  }
  top->frameMissed = false;
}

bool WinsysFrameSeen(HWND window) {
  Win32Window* top = Win32TopLevelOf(Win32FindWindow(window));
  return top == nullptr || DriverOf(top)->FrameSeen(top);
}

bool WinsysFindNativeWindow(HWND window, WinsysNativeWindow* native) {
  Win32Window* top = Win32TopLevelOf(Win32FindWindow(window));
  const WinsysDriver* driver = DriverOf(top);
  return top != nullptr && driver->NativeWindow(top, native);
}

void WinsysNoteDeviceFrame(HWND window, bool waitForRetrace) {
  Win32Window* top = Win32TopLevelOf(Win32FindWindow(window));
  if (top == nullptr) return;
  top->showsFrames = true;
  // The device has drawn and swapped already; an unseen window still holds it to a frame a wait.
  if (!FrameToBeSeen(top)) return;
  DriverOf(top)->DeviceFrameShown(top, waitForRetrace);
}

int WinsysDeviceSurfaces(HWND window, int frameWidth, int frameHeight, WinsysDeviceSurface* surfaces, int max) {
  Win32Window* top = Win32TopLevelOf(Win32FindWindow(window));
  const WinsysDriver* driver = DriverOf(top);
  if (top == nullptr) return 0;
  return driver->DeviceSurfaces(top, frameWidth, frameHeight, surfaces, max);
}

void WinsysDeviceSurfaceCommitting(HWND window, unsigned serial) {
  Win32Window* top = Win32TopLevelOf(Win32FindWindow(window));
  const WinsysDriver* driver = DriverOf(top);
  if (top != nullptr) driver->DeviceSurfaceCommitting(top, serial);
}

uint32_t* WinsysAllocateSharedFrame(HWND window, int width, int height) {
  Win32Window* top = Win32TopLevelOf(Win32FindWindow(window));
  const WinsysDriver* driver = DriverOf(top);
  if (top == nullptr) return nullptr;
  return driver->AllocateSharedFrame(top, width, height);
}

uint32_t* WinsysNextSharedFrame(HWND window, uint32_t* shown) {
  Win32Window* top = Win32TopLevelOf(Win32FindWindow(window));
  const WinsysDriver* driver = DriverOf(top);
  if (top == nullptr) return shown;
  return driver->NextSharedFrame(top, shown);
}

void WinsysFreeSharedFrame(uint32_t* pixels) {
  if (pixels == nullptr) return;
  for (const WinsysDriver* driver : kWindowDrivers) WinsysFilled(driver)->FreeSharedFrame(pixels);
}

// VESPERGLEN_SIZE: the hint store checks it and says once what it refuses.
bool WinsysStandInScreenSize(int* width, int* height) { return HintSize("VESPERGLEN_SIZE", width, height); }

bool WinsysFullScreenClientSize(Win32Window* window, int* width, int* height) {
  RECT monitors;
  if (Win32VirtualScreen(&monitors)) return false;  // monitors set by a test: the window's own size
  if (WinsysStandInScreenSize(width, height)) return true;
  return window->driver != nullptr && DriverOf(window)->OutputSize(window, width, height) && *width > 0 &&
         *height > 0;
}

int GetSystemMetrics(int index) {
  int width = 0, height = 0;
  WinsysStandInScreenSize(&width, &height) || SessionDriver()->ScreenSize(&width, &height) ||
      WinsysFilled(&winsysHeadlessDriver)->ScreenSize(&width, &height);
  RECT all = {0, 0, width, height};
  if (Win32VirtualScreen(&all)) {
    MONITORINFO primary = {};
    primary.cbSize = sizeof primary;
    GetMonitorInfoA(reinterpret_cast<HMONITOR>(uintptr_t(1)), &primary);
    width = primary.rcMonitor.right - primary.rcMonitor.left;
    height = primary.rcMonitor.bottom - primary.rcMonitor.top;
  }
  switch (index) {
    case SM_XVIRTUALSCREEN: return all.left;
    case SM_YVIRTUALSCREEN: return all.top;
    case SM_CXVIRTUALSCREEN: return all.right - all.left;
    case SM_CYVIRTUALSCREEN: return all.bottom - all.top;
    case SM_CXSCREEN: return width;
    case SM_CYSCREEN: return height;
    default: return 0;
  }
}

// The cursor shows while the counter is zero or more, as in Windows.
int ShowCursor(BOOL show) {
  cursorCounter += show ? 1 : -1;
  SessionDriver()->ShowCursor(cursorCounter >= 0);
  return cursorCounter;
}
