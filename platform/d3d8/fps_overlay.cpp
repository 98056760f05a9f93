// The frame-rate overlay of --fps, drawn into the back buffer as it is presented, in the lower
// left corner as X screen-saver hacks show theirs.
#include <SDL.h>

#include <cstdio>

#include "platform/d3d8/device_core.h"
#include "hints.h"
#include "platform/win32/gdi/font_render.h"
#include "platform/winsys/frame_pacing.h"

namespace {

struct FrameRate {
  uint64_t windowStart;
  int framesInWindow;
  double shown;  // frames per second over the last whole second
};

FrameRate frameRate;

void CountFrame() {
  const uint64_t now = SDL_GetPerformanceCounter();
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  if (frameRate.windowStart == 0) frameRate.windowStart = now;
  ++frameRate.framesInWindow;
  if (now - frameRate.windowStart >= frequency) {
    frameRate.shown = double(frameRate.framesInWindow) * double(frequency) / double(now - frameRate.windowStart);
    frameRate.windowStart = now;
    frameRate.framesInWindow = 0;
  }
}

}  // namespace

namespace {

struct OverlayBox {
  int em, margin, top, width, height;
  FontMetrics metrics;
};

OverlayBox BoxFor(const char* text, int height) {
  OverlayBox box;
  box.em = height / 40 > 12 ? height / 40 : 12;
  box.metrics = FontGetMetrics(box.em);
  box.margin = box.em / 2;
  box.width = FontMeasureText(text, -1, box.em) + 2 * box.margin;
  box.height = box.metrics.height + box.margin;
  box.top = height - box.height - box.margin;
  return box;
}

// The longest text the overlay shows, for the rows it may need before it is drawn.
const char kWidestText[] = "FPS: 9999.9";

}  // namespace

bool FrameRateOverlayShown() { return HintFlag(kHintFps) && FontAvailable(); }

int FrameRateOverlayTop(int height) {
  const int top = BoxFor(kWidestText, height).top;
  return top < 0 ? 0 : top;
}

void DrawFrameRateOverlay(uint32_t* pixels, int width, int height, int pitch, int firstRow) {
  if (!HintFlag(kHintFps)) return;
  CountFrame();
  if (!FontAvailable()) return;
  char text[48];
  const FrameRateCap cap = WinsysFrameRateCap();
  if (cap.rate > 0) {
    std::snprintf(text, sizeof text, "FPS: %.1f (max %d%s)", frameRate.shown, cap.rate, cap.battery ? ", battery" : "");
  } else {
    std::snprintf(text, sizeof text, "FPS: %.1f", frameRate.shown);
  }
  const OverlayBox box = BoxFor(text, height);
  for (int y = box.top < firstRow ? firstRow : box.top; y < height - box.margin && y < height; ++y) {
    for (int x = box.margin; x < box.margin + box.width && x < width; ++x) {
      pixels[size_t(y - firstRow) * size_t(pitch) + size_t(x)] = 0xFF000000u;
    }
  }
  PixelTarget target{pixels, width, height - firstRow, pitch};
  RECT clip{0, 0, width, height - firstRow};
  FontDrawText(target, clip, 2 * box.margin, box.top - firstRow + box.margin / 2 + box.metrics.ascent, text, -1,
               box.em, 0xFFFFFF);
}
