// Platform-internal: the window systems under the Win32 subset. The subset keeps windows,
// messages, painting and surfaces; a window-system driver gives a top-level window its place on
// a screen, shows its surface and the Direct3D stand-in's frames there, and turns the window
// system's input into messages.
//
// One folder per driver, each filling a WinsysDriver:
//   wayland/   the saver's full-screen window on every output of a Wayland compositor
//   sdl/       windows of our own through SDL2 (its X11 or Wayland video driver)
//   x11/       existing X windows drawn into with Xlib: the preview host, the window a screen-saver
//              daemon hands over, the root window
//   headless/  no display: surfaces exist so tests can read them, nothing is shown
// winsys.cpp picks the driver of every top-level window and routes the subset's calls to it.
//
// The dialogs' own services (cursor shapes, mouse capture, message boxes, keyboard modifiers) are
// SDL's, since SDL shows every dialog; only windows that show frames have other drivers.
// SDL video starts only when a window needs it, so a Wayland saver run makes no second connection.
#pragma once
#include <windows.h>
#include <cstdint>

#include "platform/win32/win32_display.h"
#include "platform/win32/win32_internal.h"

// A driver's calls; the window calls take a top-level record of that driver. The session calls
// are the process's: they come from the driver of the session (SDL with a display, else headless).
struct WinsysRect {
  int x, y, width, height;
};

struct WinsysDriver {
  const char* name;
  // Gives the record a window of this system, hidden; false when there is none to give.
  bool (*Create)(Win32Window* window);
  void (*Destroy)(Win32Window* window);
  void (*Show)(Win32Window* window, bool show);
  void (*SetTopmost)(Win32Window* window, bool topmost);
  void (*SetTitle)(Win32Window* window);
  void (*Raise)(Win32Window* window);
  // Shows the window's surface (what GDI drew) now; after frames, the last frame again.
  void (*PresentSurface)(Win32Window* window);
  // As WinsysShowFrame, for a top-level window of this driver.
  void (*ShowFrame)(Win32Window* window, const uint32_t* pixels, int width, int height, int pitchBytes,
                    bool waitForRetrace);
  // The size in pixels that frames are shown at; false when not known.
  bool (*OutputSize)(Win32Window* window, int* width, int* height);
  // As WinsysAllocateSharedFrame; null when the driver has no such memory.
  uint32_t* (*AllocateSharedFrame)(Win32Window* window, int width, int height);
  // Gives back shared frame memory; pixels the driver did not hand out are left alone.
  void (*FreeSharedFrame)(uint32_t* pixels);
  // As WinsysNextSharedFrame; null: the same memory again.
  uint32_t* (*NextSharedFrame)(Win32Window* window, uint32_t* shown);
  // Turns pending window-system events into messages.
  void (*PumpEvents)();

  // Session calls.
  // Sleeps until input may have come, at most `milliseconds`.
  void (*WaitForEvents)(DWORD milliseconds);
  // The top-level window under the pointer and the pointer in its surface pixels; false if unknown.
  bool (*WindowUnderPointer)(Win32Window** topLevel, POINT* surfacePoint);
  // The screen's size in pixels; false when not known.
  bool (*ScreenSize)(int* width, int* height);
  void (*ShowCursor)(bool show);

  // Frames are drawn into buffers of the whole output, bars and all (the picture placed inside),
  // so that a buffer the compositor reads is drawn straight into whatever the picture's aspect.
  bool wholeOutputFrames;

  // The native window a GPU device may draw into itself; false (or null) where there is none.
  bool (*NativeWindow)(Win32Window* window, WinsysNativeWindow* native);

  // Frames nobody sees. Whether a frame shown in the window now would be seen: not while the
  // window is unmapped, minimised or hidden, fully covered, or its display is powered down.
  bool (*FrameSeen)(Win32Window* window);
  // Sleeps until the window system reports what may show the window again, or input comes, at
  // most `milliseconds`.
  void (*WaitUnseen)(Win32Window* window, DWORD milliseconds);

  // A GPU device's own surfaces, where the driver has one per output (see WinsysDeviceSurfaces);
  // null elsewhere.
  int (*DeviceSurfaces)(Win32Window* window, int frameWidth, int frameHeight, WinsysDeviceSurface* surfaces,
                        int max);
  void (*DeviceSurfaceCommitting)(Win32Window* window, unsigned serial);
  // After a device showed a frame by itself: waits as the driver's presents do. Null: paced to
  // the refresh rate.
  void (*DeviceFrameShown)(Win32Window* window, bool waitForRetrace);

  // As ShowFrame, for a frame that differs from the one the window shows only in `changed`
  // (`changedCount` rectangles of its pixels). Null: ShowFrame.
  void (*ShowChangedFrame)(Win32Window* window, const uint32_t* pixels, int width, int height, int pitchBytes,
                           bool waitForRetrace, const RECT* changed, int changedCount);
};

extern const WinsysDriver winsysSdlDriver;
extern const WinsysDriver winsysWaylandDriver;
extern const WinsysDriver winsysX11HostDriver;
extern const WinsysDriver winsysHeadlessDriver;

// The table with the entry points a driver leaves null filled in by defaults (no native window,
// no device surfaces, no shared frames, device frames paced to the refresh rate), so that nothing
// calling a window's driver tests an entry point first.
WinsysDriver WinsysWithDefaults(const WinsysDriver& driver);
// The filled table a window's `driver` points to, for one of the four drivers above.
const WinsysDriver* WinsysFilled(const WinsysDriver* driver);

// ---- Between the drivers ---------------------------------------------------------------------
// True when SDL video runs; starts it once when a display is named.
bool WinsysSdlReady();
// True when SDL video runs, without starting it.
bool WinsysSdlRunning();
// The name of the SDL video driver in use ("x11", "wayland"), or "" without one.
const char* WinsysSdlVideoDriver();
// The X11 connection SDL reads its windows' events on, or -1 (no SDL window, or not on X11).
int WinsysSdlConnectionFd();
// True while SDL shows a window of ours.
bool WinsysSdlHasWindows();
// Holds a present that asked for the retrace to the display's refresh rate.
void WinsysPaceToRefreshRate();
// True while the X server's display is powered down (DPMS standby, suspend or off); asked of the
// server at most once a second. False without an X server or its DPMS extension.
bool WinsysDisplayAsleep();
// The X11 window the full-screen run draws into instead of its own (XSCREENSAVER_WINDOW,
// -window-id N, --window-id N, -root); 0 when none.
unsigned long WinsysSaverHostWindowId();
// True when that window exists: the run draws through our own X connection alone and starts no
// SDL video (nor the D-Bus connection SDL's video opens).
bool WinsysX11HostSession();
// The X screen's refresh rate, asked once; 0 when not known.
int WinsysX11RefreshRate();
// The X11 connection's file descriptor, or -1 when there is none, so a wait can include it.
int WinsysX11ConnectionFd();
// The visual of X11 window `id`, which an OpenGL surface on it must match; 0 when not known.
unsigned long WinsysX11WindowVisual(unsigned long id);
// The X window `window` draws into, or 0.
unsigned long WinsysX11WindowOf(const Win32Window* window);
// The X window `id` was destroyed: a foreign window record of it is destroyed, and a window of ours
// that drew into it (the saver on an XScreenSaver window) is sent WM_CLOSE; neither draws into it
// again.
void WinsysX11WindowGone(unsigned long id);

// VESPERGLEN_SIZE=WxH: the stand-in answers as if the screen, and a full-screen window on it, were
// that size (a recorded run of a given screen without one); false when unset or not WxH.
bool WinsysStandInScreenSize(int* width, int* height);

// ---- Placing pictures -------------------------------------------------------------------------
// The largest rectangle of the picture's aspect inside the output, centred.
WinsysRect WinsysFitInside(int outputWidth, int outputHeight, int width, int height);
