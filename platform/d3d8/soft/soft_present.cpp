// Presenting the software device's frames, and following the window's size.
#include <cstring>

#include "platform/d3d8/soft/soft_device.h"
#include "platform/win32/win32_display.h"

void SoftDevice::ReleaseSharedFrame() {
  if (!backBuffer || !backBuffer->shared) return;
  WinsysFreeSharedFrame(backBuffer->shared);
  backBuffer->shared = nullptr;
}

// After a present the discarded back buffer may change size, so it follows a resized window.
void SoftDevice::FollowWindowSize() {
  HWND window = parameters.hDeviceWindow ? parameters.hDeviceWindow : creation.hFocusWindow;
  BackBufferPlacement wanted =
      ChooseBackBuffer(window, int(parameters.BackBufferWidth), int(parameters.BackBufferHeight));
  if (std::memcmp(&wanted, &placement, sizeof wanted) != 0) CreateBuffers();
}

HRESULT SoftDevice::Present(const RECT*, const RECT*, HWND destWindowOverride, const RGNDATA*) {
  if (health != kHealthy) return D3DERR_DEVICELOST;
  DrawRecorded();
  HWND window = destWindowOverride ? destWindowOverride
                                   : (parameters.hDeviceWindow ? parameters.hDeviceWindow : creation.hFocusWindow);
  UINT interval = parameters.FullScreen_PresentationInterval;
  bool waitForRetrace = interval == D3DPRESENT_INTERVAL_ONE ||
                        (interval == D3DPRESENT_INTERVAL_DEFAULT && !parameters.Windowed);
  if (window) {
    DrawFrameRateOverlay(backBuffer->Pixels(), int(backBuffer->width), int(backBuffer->height),
                         int(backBuffer->width), 0);
    WinsysShowFrame(window, backBuffer->Pixels(), int(backBuffer->width), int(backBuffer->height),
                   int(backBuffer->width) * 4, waitForRetrace);
    if (backBuffer->shared) backBuffer->shared = WinsysNextSharedFrame(window, backBuffer->shared);
  }
  FollowWindowSize();
  ++presentCount;
  return D3D_OK;
}
