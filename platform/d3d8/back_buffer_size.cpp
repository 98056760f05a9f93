// How large a device's back buffer is. An application that asks for 800 x 600 on a
// 1920 x 1080 screen gets a 1440 x 1080 buffer and its 800 x 600 space mapped onto it, so edges,
// text and filtered textures are drawn at the screen's own resolution instead of blown up.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "hints.h"
#include "platform/d3d8/adapter_controls.h"
#include "platform/d3d8/device_core.h"
#include "platform/winsys/winsys.h"

namespace {

int forcedWidth = 0;
int forcedHeight = 0;

BackBufferPlacement Whole(int width, int height) { return BackBufferPlacement{width, height, 0, 0, width, height}; }

bool Recording() { return HintText("VESPERGLEN_CAPTURE") != nullptr; }

bool Fits(const BackBufferPlacement& p) {
  return p.width >= 1 && p.height >= 1 && p.pictureWidth >= 1 && p.pictureHeight >= 1;
}

}  // namespace

BackBufferPlacement ChooseBackBuffer(HWND window, int logicalWidth, int logicalHeight) {
  int width = forcedWidth, height = forcedHeight;
  // A given size is a screen of that size: the picture sits in it as on such a screen (bars, crop
  // or the wide view), never stretched to its shape.
  if ((width > 0 && height > 0) || HintSize("VESPERGLEN_SIZE", &width, &height)) {
    return WinsysPlaceFrameInOutput(width, height, logicalWidth, logicalHeight, Win32FillsScreen());
  }
  BackBufferPlacement placement;
  if (!Recording() && window != nullptr &&
      WinsysFramePlacement(window, logicalWidth, logicalHeight, &placement) && Fits(placement)) {
    return LimitBackBuffer(placement, kMaxBackBufferSide);
  }
  return Whole(logicalWidth, logicalHeight);
}

void AdapterForceBackBufferSize(int width, int height) {
  bool valid = width >= 1 && height >= 1 && width <= kMaxBackBufferSide && height <= kMaxBackBufferSide;
  forcedWidth = valid ? width : 0;
  forcedHeight = valid ? height : 0;
}
