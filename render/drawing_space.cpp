#include "render/drawing_space.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/settings.h"
#include "render/device.h"

DrawingSpace drawingSpace = {800.0f, 600.0f, 1.0f, {0, 0, 800, 600, 0.0f, 1.0f}, false};
FitMode fitMode = FitMode::kFit;

namespace {

constexpr float kAspectTolerance = 0.001f;

bool Near(float a, float b) { return std::fabs(a - b) <= kAspectTolerance; }

// The physical back buffer a device drawing a logical one hands out (a larger one on Linux,
// where the picture is placed in the window rather than on a display mode of its own).
bool PhysicalBuffer(int* width, int* height) {
  IDirect3DSurface8* surface = nullptr;
  if (device == nullptr || FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface))) return false;
  D3DSURFACE_DESC desc;
  bool known = SUCCEEDED(surface->GetDesc(&desc));
  surface->Release();
  if (!known || desc.Width == 0 || desc.Height == 0) return false;
  *width = int(desc.Width);
  *height = int(desc.Height);
  return true;
}

}  // namespace

FitMode FitModeNamed(const char* name, bool wideContent) {
  if (std::strcmp(name, "fit") == 0) return FitMode::kFit;
  if (std::strcmp(name, "fill") == 0) return FitMode::kFill;
  return wideContent ? FitMode::kWide : FitMode::kFit;
}

DrawingSpace ComputeDrawingSpace(FitMode mode, int bufferWidth, int bufferHeight, float shownAspect,
                                 float shownPixelHeight) {
  DrawingSpace s = {800.0f, 600.0f, shownPixelHeight / 600.0f,
                    {0, 0, DWORD(bufferWidth), DWORD(bufferHeight), 0.0f, 1.0f}, false};
  if (mode == FitMode::kFill && !Near(shownAspect, kFourThree)) {
    // Cropped by the projection: the 4:3 space covers the screen.
    if (shownAspect > kFourThree) s.height = 800.0f / shownAspect;
    else s.width = 600.0f * shownAspect;
    s.pixelsPerUnit = shownPixelHeight / s.height;
    return s;
  }
  float aspect = mode == FitMode::kWide ? std::clamp(shownAspect, kFourThree, kWidest) : kFourThree;
  if (!Near(aspect, kFourThree)) s.width = 600.0f * aspect;
  if (aspect < shownAspect - kAspectTolerance) {
    DWORD width = DWORD(float(bufferWidth) * aspect / shownAspect + 0.5f);
    s.viewport.X = (DWORD(bufferWidth) - width) / 2;
    s.viewport.Width = width;
    s.boxed = true;
  } else if (aspect > shownAspect + kAspectTolerance) {
    DWORD height = DWORD(float(bufferHeight) * shownAspect / aspect + 0.5f);
    s.viewport.Y = (DWORD(bufferHeight) - height) / 2;
    s.viewport.Height = height;
    s.pixelsPerUnit *= float(height) / float(bufferHeight);
    s.boxed = true;
  }
  return s;
}

void UpdateDrawingSpace() {
  if (pictureBoxed) {
    // On the desktop's own mode the back buffer is the screen.
    float aspect = float(currentMode.width) / float(currentMode.height);
    drawingSpace = ComputeDrawingSpace(fitMode, int(currentMode.width), int(currentMode.height), aspect,
                                       float(currentMode.height));
    return;
  }
  int width = int(presentParameters.BackBufferWidth), height = int(presentParameters.BackBufferHeight);
  int shownWidth = width, shownHeight = height;
  PhysicalBuffer(&shownWidth, &shownHeight);
  // The wide view unless "fit" or "fill" is stored: then the picture is stretched over the screen
  // up to 21:9, and a fit the application keeps to itself is boxed in it.
  float aspect = kFourThree;
  if (FitModeNamed(fitName, true) == FitMode::kWide) {
    aspect = std::clamp(float(shownWidth) / float(shownHeight), kFourThree, kWidest);
  }
  float covered = float(shownWidth) / aspect;
  float pixelHeight = fitMode == FitMode::kFill ? std::max(float(shownHeight), covered)
                                                : std::min(float(shownHeight), covered);
  drawingSpace = ComputeDrawingSpace(fitMode, width, height, aspect, pixelHeight);
}

bool LargePicturesFor(const DrawingSpace& space) { return space.pixelsPerUnit >= 1.25f; }
