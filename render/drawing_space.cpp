/*
 * Turns the back buffer into one or more drawing spaces. FindViewAreas lists the monitors the
 * window covers as rectangles of its client area, primary first. UpdateDrawingSpace then builds
 * one space per listed area that the current back buffer holds, or one for the whole buffer,
 * through ComputeDrawingSpace, and UseDrawingView makes one of them current and sets the device's
 * viewport to it. The frame stays 600 units high and is cropped (fill), widened up to 21:9 (wide)
 * or boxed with bars (fit). UseDrawingView needs the device to exist.
 */
#include "render/drawing_space.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/device.h"

DrawingSpace drawingSpace = {800.0f, 600.0f, 1.0f, {0, 0, 800, 600, 0.0f, 1.0f}, false};
FitMode fitMode = FitMode::kFit;
RECT viewAreas[kMaxViews];
int viewAreaCount = 0;
// Only element 0 starts as the default 800 x 600 space; the others stay zero until
// UpdateDrawingSpace fills them.
DrawingSpace drawingViews[kMaxViews] = {drawingSpace};
int drawingViewCount = 1;

namespace {

constexpr float kAspectTolerance = 0.001f;

bool Near(float a, float b) { return std::fabs(a - b) <= kAspectTolerance; }

struct MonitorSearch {
  POINT origin;  // the window's client area on the virtual screen
  RECT client;
};

// The primary monitor goes first: it shows the clock, and its view decides the pictures.
BOOL CALLBACK AddViewArea(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  const MonitorSearch& search = *reinterpret_cast<const MonitorSearch*>(data);
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  // A monitor whose information cannot be read, or one past the sixteenth, is skipped, but
  // enumeration goes on.
  if (!GetMonitorInfoA(monitor, &info) || viewAreaCount == kMaxViews) return TRUE;
  const RECT& m = info.rcMonitor;
  // The monitor's rectangle, moved into client coordinates and clipped to the client area.
  RECT area = {std::max(m.left - search.origin.x, search.client.left), std::max(m.top - search.origin.y, search.client.top),
               std::min(m.right - search.origin.x, search.client.right),
               std::min(m.bottom - search.origin.y, search.client.bottom)};
  if (area.right <= area.left || area.bottom <= area.top) return TRUE;
  // The primary is inserted at 0 and the areas already listed shift up one; any other monitor is
  // appended.
  int at = (info.dwFlags & MONITORINFOF_PRIMARY) != 0 ? 0 : viewAreaCount;
  for (int i = viewAreaCount; i > at; --i) viewAreas[i] = viewAreas[i - 1];
  viewAreas[at] = area;
  viewAreaCount++;
  return TRUE;
}

}  // namespace

FitMode FitModeNamed(const char* name, bool wideContent) {
  if (std::strcmp(name, "fit") == 0) return FitMode::kFit;
  if (std::strcmp(name, "fill") == 0) return FitMode::kFill;
  return wideContent ? FitMode::kWide : FitMode::kFit;
}

// Example for 1920 x 1080 in fit: the aspect is 1.778, so the viewport is 1920 * 1.333 / 1.778 +
// 0.5 = 1440 pixels wide at X 240, boxed, with 1080 / 600 = 1.8 pixels per unit.
DrawingSpace ComputeDrawingSpace(FitMode mode, const RECT& area) {
  const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
  const float shownAspect = float(areaWidth) / float(areaHeight);
  DrawingSpace s = {800.0f, 600.0f, float(areaHeight) / 600.0f,
                    {DWORD(area.left), DWORD(area.top), DWORD(areaWidth), DWORD(areaHeight), 0.0f, 1.0f}, false};
  // Example for fill at 1920 x 1080: the height becomes 800 / 1.778 = 450 units, and pixelsPerUnit
  // is 1080 / 450 = 2.4.
  if (mode == FitMode::kFill && !Near(shownAspect, kFourThree)) {
    // Cropped by the projection: the 4:3 space covers the screen.
    if (shownAspect > kFourThree) s.height = 800.0f / shownAspect;
    else s.width = 600.0f * shownAspect;
    s.pixelsPerUnit = float(areaHeight) / s.height;
    return s;
  }
  float aspect = mode == FitMode::kWide ? std::clamp(shownAspect, kFourThree, kWidest) : kFourThree;
  // Example for wide at 1920 x 1080: the width becomes 600 * 1.778 = 1067 units and the viewport
  // keeps the whole area.
  if (!Near(aspect, kFourThree)) s.width = 600.0f * aspect;
  if (aspect < shownAspect - kAspectTolerance) {
    DWORD width = DWORD(float(areaWidth) * aspect / shownAspect + 0.5f);
    s.viewport.X += (DWORD(areaWidth) - width) / 2;
    s.viewport.Width = width;
    s.boxed = true;
  } else if (aspect > shownAspect + kAspectTolerance) {
    DWORD height = DWORD(float(areaHeight) * shownAspect / aspect + 0.5f);
    s.viewport.Y += (DWORD(areaHeight) - height) / 2;
    s.viewport.Height = height;
    s.pixelsPerUnit *= float(height) / float(areaHeight);
    s.boxed = true;
  }
  return s;
}

void FindViewAreas(HWND window, bool everyMonitor) {
  viewAreaCount = 0;
  if (!everyMonitor) return;
  MonitorSearch search = {{0, 0}, {0, 0, 0, 0}};
  ClientToScreen(window, &search.origin);
  GetClientRect(window, &search.client);
  EnumDisplayMonitors(nullptr, nullptr, AddViewArea, reinterpret_cast<LPARAM>(&search));
  // A single monitor is the whole window, whatever a window system says of the screen beyond it
  // (the window a screen-saver daemon hands over may be a part of it).
  if (viewAreaCount == 1) viewAreaCount = 0;
}

void UpdateDrawingSpace() {
  LONG width = LONG(presentParameters.BackBufferWidth), height = LONG(presentParameters.BackBufferHeight);
  // A zero-sized buffer leaves the previous views in force.
  if (width <= 0 || height <= 0) return;
  drawingViewCount = 0;
  for (int i = 0; i < viewAreaCount; ++i) {
    const RECT& a = viewAreas[i];
    // An area the buffer does not hold (the display changed, the reset still to come) waits.
    if (a.right > width || a.bottom > height) continue;
    drawingViews[drawingViewCount++] = ComputeDrawingSpace(fitMode, a);
  }
  // With no listed area, or none the buffer holds, the whole buffer is one view.
  if (drawingViewCount == 0) drawingViews[drawingViewCount++] = ComputeDrawingSpace(fitMode, RECT{0, 0, width, height});
  drawingSpace = drawingViews[0];
}

void UseDrawingView(int index) {
  drawingSpace = drawingViews[index];
  device->SetViewport(&drawingSpace.viewport);
}

// At 750 pixels for the 600 units, pixelsPerUnit reaches 1.25.
bool LargePicturesFor(const DrawingSpace& space) { return space.pixelsPerUnit >= 1.25f; }
