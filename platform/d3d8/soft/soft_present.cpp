// Presenting the software device's frames, and following the window's size.
#include <algorithm>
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

namespace {

// Beyond this many rectangles of changed tiles the whole frame is shown.
constexpr int kMostChangedRects = 256;

}  // namespace

// The window's next shared frame holds an older frame: the tiles changed since are copied into it
// from the frame just shown, so that it holds this one and the next frame keeps tiles in it too.
void SoftDevice::KeepSharedFrameWhole(uint32_t* next) {
  SharedFrameState* shown = nullptr;
  SharedFrameState* coming = nullptr;
  for (int i = 0; i < sharedFrameCount; ++i) {
    if (sharedFrames[i].pixels == backBuffer->shared) shown = &sharedFrames[i];
    if (sharedFrames[i].pixels == next) coming = &sharedFrames[i];
  }
  if (!shown && sharedFrameCount < kMostSharedFrames) shown = &sharedFrames[sharedFrameCount++];
  if (shown) *shown = SharedFrameState{backBuffer->shared, tiles.serial};
  if (!coming) {
    coming = sharedFrameCount < kMostSharedFrames ? &sharedFrames[sharedFrameCount++] : &sharedFrames[0];
    if (coming == shown) coming = &sharedFrames[1];
    *coming = SharedFrameState{next, 0};
  }
  const size_t width = backBuffer->width, height = backBuffer->height;
  for (int row = 0; row < tiles.rows; ++row) {
    for (int column = 0; column < tiles.columns; ++column) {
      if (tiles.changedAt[size_t(row * tiles.columns + column)] <= coming->serial) continue;
      const size_t left = size_t(column) * kTileWidth, right = std::min(left + kTileWidth, width);
      for (size_t y = size_t(row) * kBandRows; y < std::min(size_t(row + 1) * kBandRows, height); ++y) {
        std::memcpy(next + y * width + left, backBuffer->shared + y * width + left, (right - left) * 4);
      }
    }
  }
  coming->serial = tiles.serial;
}

void SoftDevice::PresentFrame(HWND window, bool waitForRetrace) {
  const int width = int(backBuffer->width), height = int(backBuffer->height);
  // The overlay lies over the frame's pixels until its rows are drawn again, in the next frame.
  if (FrameRateOverlayShown()) ForgetTileRows(tiles, FrameRateOverlayTop(height), height);
  DrawFrameRateOverlay(backBuffer->Pixels(), width, height, width, 0);
  RECT changed[kMostChangedRects];
  int changedCount = TakeChangedRects(tiles, width, height, changed, kMostChangedRects);
  if (!rasterSkipsUnchangedPixels) changedCount = -1;
  WinsysShowChangedFrame(window, backBuffer->Pixels(), width, height, width * 4, waitForRetrace, changed,
                        changedCount);
  if (!backBuffer->shared) return;
  uint32_t* next = WinsysNextSharedFrame(window, backBuffer->shared);
  if (next != backBuffer->shared) KeepSharedFrameWhole(next);
  backBuffer->shared = next;
}

HRESULT SoftDevice::Present(const RECT*, const RECT*, HWND destWindowOverride, const RGNDATA*) {
  if (health != kHealthy) return D3DERR_DEVICELOST;
  DrawRecorded(true);
  HWND window = destWindowOverride ? destWindowOverride
                                   : (parameters.hDeviceWindow ? parameters.hDeviceWindow : creation.hFocusWindow);
  if (window) PresentFrame(window, WaitsForRetrace());
  FollowWindowSize();
  ++presentCount;
  return D3D_OK;
}
