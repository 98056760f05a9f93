// How large a device's back buffer is: the size the application asks for, which the window
// system scales to the window where the two differ, within the largest side the device draws.
// Tests and the benchmark may set another.
#include "platform/d3d8/adapter_controls.h"
#include "platform/d3d8/device_core.h"

namespace {

int forcedWidth = 0;
int forcedHeight = 0;

BackBufferPlacement Whole(int width, int height) { return BackBufferPlacement{width, height, 0, 0, width, height}; }

}  // namespace

BackBufferPlacement ChooseBackBuffer(HWND, int logicalWidth, int logicalHeight) {
  const bool forced = forcedWidth > 0 && forcedHeight > 0;
  const BackBufferPlacement asked = forced ? Whole(forcedWidth, forcedHeight) : Whole(logicalWidth, logicalHeight);
  return LimitBackBuffer(asked, kMaxBackBufferSide);
}

void AdapterForceBackBufferSize(int width, int height) {
  bool valid = width >= 1 && height >= 1 && width <= kMaxBackBufferSide && height <= kMaxBackBufferSide;
  forcedWidth = valid ? width : 0;
  forcedHeight = valid ? height : 0;
}
