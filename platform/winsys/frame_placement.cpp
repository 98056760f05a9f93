// Where a picture of one aspect goes in an output of another: fitted with black bars, filling
// the output and cropped, or (the wide view) stretched over the output up to 21:9, where the
// application widens its drawing space to match. Shared by the Direct3D stand-in's choice of back buffer and by every
// present, which must agree to the pixel on the rectangle's size.
#include "platform/winsys/winsys.h"

namespace {
bool fillsScreen = false;
bool wideView = true;

// The shape the picture takes in the wide view: the output's own from 4:3 to 21:9, else the
// nearest of the two (bars beyond 21:9; a portrait output keeps the picture's shape).
void WideShape(int outputWidth, int outputHeight, int* width, int* height) {
  if (int64_t(outputWidth) * 9 > int64_t(outputHeight) * 21) {
    *width = 21, *height = 9;
  } else if (int64_t(outputWidth) * 3 >= int64_t(outputHeight) * 4) {
    *width = outputWidth, *height = outputHeight;
  }
}

}  // namespace

WinsysRect WinsysFitInside(int outputWidth, int outputHeight, int width, int height) {
  if (width <= 0 || height <= 0) return WinsysRect{0, 0, outputWidth, outputHeight};
  WinsysRect r;
  if (int64_t(outputWidth) * height <= int64_t(outputHeight) * width) {
    r.width = outputWidth;
    r.height = int(int64_t(height) * outputWidth / width);
  } else {
    r.height = outputHeight;
    r.width = int(int64_t(width) * outputHeight / height);
  }
  r.x = (outputWidth - r.width) / 2;
  r.y = (outputHeight - r.height) / 2;
  return r;
}

WinsysRect WinsysFillOutside(int outputWidth, int outputHeight, int width, int height) {
  if (width <= 0 || height <= 0) return WinsysRect{0, 0, outputWidth, outputHeight};
  WinsysRect r;
  if (int64_t(outputWidth) * height >= int64_t(outputHeight) * width) {
    r.width = outputWidth;
    r.height = int((int64_t(height) * outputWidth + width - 1) / width);
  } else {
    r.height = outputHeight;
    r.width = int((int64_t(width) * outputHeight + height - 1) / height);
  }
  r.x = (outputWidth - r.width) / 2;
  r.y = (outputHeight - r.height) / 2;
  return r;
}

BackBufferPlacement WinsysPlaceFrame(int outputWidth, int outputHeight, int width, int height, bool fill) {
  if (!fill && wideView) WideShape(outputWidth, outputHeight, &width, &height);
  if (fill) {
    WinsysRect r = WinsysFillOutside(outputWidth, outputHeight, width, height);
    return BackBufferPlacement{outputWidth, outputHeight, r.x, r.y, r.width, r.height};
  }
  WinsysRect r = WinsysFitInside(outputWidth, outputHeight, width, height);
  return BackBufferPlacement{r.width, r.height, 0, 0, r.width, r.height};
}

BackBufferPlacement WinsysPlaceFrameInOutput(int outputWidth, int outputHeight, int width, int height, bool fill) {
  if (fill) return WinsysPlaceFrame(outputWidth, outputHeight, width, height, true);
  if (wideView) WideShape(outputWidth, outputHeight, &width, &height);
  WinsysRect r = WinsysFitInside(outputWidth, outputHeight, width, height);
  return BackBufferPlacement{outputWidth, outputHeight, r.x, r.y, r.width, r.height};
}

void Win32SetFillScreen(bool fill) { fillsScreen = fill; }

bool Win32FillsScreen() { return fillsScreen; }

void Win32SetWideView(bool wide) { wideView = wide; }

bool Win32WideView() { return wideView && !fillsScreen; }
