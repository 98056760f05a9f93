// The Direct3D 8 device of the full-screen saver: on the desktop's own mode, a windowed device
// whose back buffer is the saver window's client area; or, switching the display, full screen on
// an accepted 4:3 mode. Presentation with lost-device recovery, and release at the end.
#pragma once
#include <windows.h>
#include <d3d8.h>

#include <cstdint>

constexpr int kMaxDisplayModes = 256;

struct DisplayMode {
  uint32_t width;
  uint32_t height;
  uint32_t bits;  // 32 or 16
  D3DFORMAT format;
  D3DFORMAT depthFormat;  // D3DFMT_UNKNOWN when the adapter offers no depth format for it
};

extern IDirect3D8* direct3D;
extern IDirect3DDevice8* device;
extern DisplayMode displayModes[kMaxDisplayModes];
extern int displayModeCount;
extern DisplayMode currentMode;
extern D3DPRESENT_PARAMETERS presentParameters;
// Asked for before InitDevice: switch the display to an accepted 4:3 mode (800 x 600), as the
// scenes were first composed for. Without one listed the device stays on the desktop's mode.
extern bool switchDisplayMode;
// True while the device draws on the desktop's own mode, windowed: no mode was switched to.
extern bool onDesktopMode;

// Creates the Direct3D object and the device for `window` and applies the default states.
// False when either cannot be made (the device failure shows a message box first).
bool InitDevice(HWND window);
void EnumerateDisplayModes();
void SelectDisplayMode();
// The back buffer the device draws on the desktop's mode: the window's client area in pixels.
void DesktopBackBufferSize(HWND window, UINT* width, UINT* height);
// WM_DISPLAYCHANGE: monitors were added, removed or changed. On the desktop's mode the window
// covers them all again, and the next frame has a back buffer and a view for each.
void DisplayChanged();
// Before each frame on the desktop's mode: a window whose size changed (a display change, another
// monitor) gets a back buffer of its new size.
void FollowWindowSize();
// At the start of each frame: blackens the bars and confines drawing to the drawing space's
// viewport when it is boxed; nothing otherwise.
void PreparePictureArea();
// Presents the back buffer; resets the device when Direct3D says it can be reset.
void PresentFrame();
void ResetDevice();
void ReleaseDevice();
