// Platform-internal: how the Direct3D stand-in shows a presented frame in a saver window. The
// window-system layer answers these (platform/winsys/winsys.cpp); they are declared here, beside
// the window records, so that the Win32 subset includes no header of platform/winsys/.
#pragma once
#include <windows.h>
#include <cstdint>

// Shows `pixels` (32-bit 0xAARRGGBB rows, `pitchBytes` apart, top row first) in the client area of
// `window`, scaled to fit with its aspect kept. When `waitForRetrace` is true and a display exists,
// returns after the display's next vertical retrace. Headless (no display) it does nothing.
void WinsysShowFrame(HWND window, const uint32_t* pixels, int width, int height, int pitchBytes,
                    bool waitForRetrace);
// As WinsysShowFrame, for a frame that differs from the one shown before it in `window` only in
// `changed` (`changedCount` rectangles of its pixels; -1: anywhere): where the window system
// allows, only those are copied. A frame before it that was not shown makes all of it changed.
void WinsysShowChangedFrame(HWND window, const uint32_t* pixels, int width, int height, int pitchBytes,
                           bool waitForRetrace, const RECT* changed, int changedCount);

// False while a frame shown in `window` would not be seen (its window unmapped, minimised, hidden
// or fully covered, or the display powered down): WinsysShowFrame then shows nothing and, once the
// window was shown, waits up to kUnseenWaitMs for the window system instead, and the Direct3D
// stand-in draws nothing into the next frame. True for a window that is not a known one.
bool WinsysFrameSeen(HWND window);
constexpr DWORD kUnseenWaitMs = 1000;

// True when windows are really shown (a display is available and SDL_VIDEODRIVER is not dummy).
bool WinsysHasDisplay();

// Where a presented frame is drawn: a back buffer of `width` x `height` pixels and the rectangle
// of it onto which the application's own back-buffer size maps.
struct BackBufferPlacement {
  int width, height;
  int pictureX, pictureY, pictureWidth, pictureHeight;
};

// Memory for the pixels of a `width` x `height` frame shown in `window` that its X server reads
// straight from (a shared-memory segment attached to it), so a present of exactly that frame
// copies nothing. Null where presenting needs a copy or a conversion anyway: no X window, no
// MIT-SHM, or a visual whose pixels are not the frame's own.
uint32_t* WinsysAllocateSharedFrame(HWND window, int width, int height);
// After `shown` (shared frame memory) was presented: the memory to draw the next frame into. The
// server may still read the shown one, so this can be other memory of the same size.
uint32_t* WinsysNextSharedFrame(HWND window, uint32_t* shown);
// Gives back what WinsysAllocateSharedFrame or WinsysNextSharedFrame returned.
void WinsysFreeSharedFrame(uint32_t* pixels);

// The native window a GPU device draws into itself: an X11 window (an SDL window's on X11, or an
// existing X11 window) with its connection and visual; or a Wayland connection, whose surfaces,
// one per output, WinsysDeviceSurfaces hands out.
struct WinsysNativeWindow {
  void* x11Display;
  unsigned long x11Window;
  unsigned long x11Visual;
  void* waylandDisplay;
};
// False where the window has no native window a device can draw into (headless, not yet shown):
// such a device hands its frames to WinsysShowFrame instead.
bool WinsysFindNativeWindow(HWND window, WinsysNativeWindow* native);

// A surface the device draws each frame into by itself, where the window shows on several
// outputs (Wayland): one per output.
struct WinsysDeviceSurface {
  unsigned serial;  // names the surface while it lives; a surface made later never has the same
  void* nativeWindow;  // what EGL draws into: a wl_egl_window of the surface's pixel size
  int width, height;
  bool ready;  // may take a frame now: the output shows and its last frame is done
  RECT from, to;  // the part of the back buffer shown, and where it goes; the rest is black
};
// Far beyond any desk: a window shows on at most this many outputs, and on Wayland one more is
// said and left bare.
constexpr int kMaxDeviceSurfaces = 64;
// The window's surfaces for a back buffer of `frameWidth` x `frameHeight`; 0 where the device
// draws into the native window itself.
int WinsysDeviceSurfaces(HWND window, int frameWidth, int frameHeight, WinsysDeviceSurface* surfaces, int max);
// The device is about to commit a frame to surface `serial`: the window system asks now for what
// paces the next one.
void WinsysDeviceSurfaceCommitting(HWND window, unsigned serial);
// A device showed a frame in `window` by itself (its own swap), as WinsysShowFrame would have.
void WinsysNoteDeviceFrame(HWND window, bool waitForRetrace);
