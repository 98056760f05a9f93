// How large a device's back buffer is. An application that asks for 800 x 600 on a
// 1920 x 1080 screen gets a 1440 x 1080 buffer and its 800 x 600 space mapped onto it, so edges,
// text and filtered textures are drawn at the screen's own resolution instead of blown up.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/d3d8/adapter_controls.h"
#include "platform/d3d8/device_core.h"
#include "platform/winsys/winsys.h"

namespace {

int forcedWidth = 0;
int forcedHeight = 0;

BackBufferPlacement Whole(int width, int height) { return BackBufferPlacement{width, height, 0, 0, width, height}; }

// "WxH" with both sides from 1 to the largest span the rasterizer draws.
bool ParseSize(const char* text, int* width, int* height) {
  if (text == nullptr) return false;
  int w = 0, h = 0;
  char tail = 0;
  if (std::sscanf(text, "%dx%d%c", &w, &h, &tail) != 2) return false;
  if (w < 1 || h < 1 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) return false;
  *width = w;
  *height = h;
  return true;
}

bool SizeFromEnvironment(int* width, int* height) {
  const char* text = std::getenv("VESPERGLEN_SIZE");
  if (text == nullptr || text[0] == '\0') return false;
  if (ParseSize(text, width, height)) return true;
  static bool told = false;
  if (!told) std::fprintf(stderr, "VESPERGLEN_SIZE=%s is not WxH (1 to %d each); ignored\n", text, kMaxSurfaceSide);
  told = true;
  return false;
}

bool Recording() {
  const char* capture = std::getenv("VESPERGLEN_CAPTURE");
  return capture != nullptr && capture[0] != '\0';
}

bool Fits(const BackBufferPlacement& p) {
  return p.width >= 1 && p.height >= 1 && p.width <= kMaxSurfaceSide && p.height <= kMaxSurfaceSide &&
         p.pictureWidth >= 1 && p.pictureHeight >= 1;
}

}  // namespace

BackBufferPlacement ChooseBackBuffer(HWND window, int logicalWidth, int logicalHeight) {
  int width = forcedWidth, height = forcedHeight;
  // A given size is a screen of that size: the picture sits in it as on such a screen (bars, crop
  // or the wide view), never stretched to its shape.
  if ((width > 0 && height > 0) || SizeFromEnvironment(&width, &height)) {
    return WinsysPlaceFrameInOutput(width, height, logicalWidth, logicalHeight, Win32FillsScreen());
  }
  BackBufferPlacement placement;
  if (!Recording() && window != nullptr &&
      WinsysFramePlacement(window, logicalWidth, logicalHeight, &placement) && Fits(placement)) {
    return placement;
  }
  return Whole(logicalWidth, logicalHeight);
}

void AdapterForceBackBufferSize(int width, int height) {
  bool valid = width >= 1 && height >= 1 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide;
  forcedWidth = valid ? width : 0;
  forcedHeight = valid ? height : 0;
}
