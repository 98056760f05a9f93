#include "app/clock_overlay.h"

#include <windows.h>

#include "core/settings.h"
#include "render/drawing_space.h"
#include "text/bitmap_font.h"

void DrawClockOverlay() {
  if (!settings.showTime) return;
  char text[32];
  // A failed format leaves nothing worth drawing.
  if (GetTimeFormatA(0, 0, nullptr, nullptr, text, sizeof text) == 0) return;
  // Near the lower right corner of the screen, however wide the drawing space.
  DrawString(300.0f + (drawingSpace.width - 800.0f) * 0.5f, -275.0f + (600.0f - drawingSpace.height) * 0.5f, 14.0f,
             text);
}
