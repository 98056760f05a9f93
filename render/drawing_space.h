// The frame's drawing space: 600 units high and 800 wide as the scenes are composed, wider in the
// wide view on a screen wider than 4:3 (up to 21:9; bars beyond), and where it lies in the back
// buffer.
#pragma once
#include <windows.h>
#include <d3d8.h>

enum class FitMode { kFit, kFill, kWide };

struct DrawingSpace {
  float width;            // units across the viewport: 800, up to 1400 in the wide view
  float height;           // units down it: 600, fewer where a fill crops the desktop's mode
  float pixelsPerUnit;    // pixels of the screen per unit
  D3DVIEWPORT8 viewport;  // in the back buffer as the application sees it
  bool boxed;             // black bars around the viewport, cleared every frame
};

extern DrawingSpace drawingSpace;
// The fit in force: the stored "fit", or the wide view where the scenes offer it.
extern FitMode fitMode;

constexpr float kFourThree = 4.0f / 3.0f;
constexpr float kWidest = 21.0f / 9.0f;

// "fit", "fill" or "wide" (as stored in "fit"); anything else, none stored among it, is the wide
// view when `wideContent`, else the fit.
FitMode FitModeNamed(const char* name, bool wideContent);

// The space for `mode` in `area` of the back buffer, pixel for pixel a screen of that size.
DrawingSpace ComputeDrawingSpace(FitMode mode, const RECT& area);

// Far beyond any desk: monitors past it show nothing of their own.
constexpr int kMaxViews = 16;
// The monitors the saver window covers, as areas of its back buffer, the primary first. None: the
// whole back buffer is one screen (one monitor, or a switched mode).
extern RECT viewAreas[kMaxViews];
extern int viewAreaCount;
// One drawing space per area (or the one of the whole buffer), the primary's first.
extern DrawingSpace drawingViews[kMaxViews];
extern int drawingViewCount;
// Finds the monitors `window` covers (GetMonitorInfo, in its client area); with `everyMonitor`
// false, the whole buffer is one screen.
void FindViewAreas(HWND window, bool everyMonitor);
// Fills drawingViews for `fitMode` and the back buffer; drawingSpace becomes the primary's.
void UpdateDrawingSpace();
// Makes view `index` the one drawn into: drawingSpace and the device's viewport.
void UseDrawingView(int index);

// Whether the "@2x" pictures are in use: the 4:3 area on the screen is clearly larger than
// 800 x 600 (from 1000 x 750).
bool LargePicturesFor(const DrawingSpace& space);
