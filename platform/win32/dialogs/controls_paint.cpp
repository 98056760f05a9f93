// Drawing helpers shared by the standard controls.
#include <cstdlib>

#include "platform/win32/dialogs/dialog.h"
#include "platform/win32/gdi/font_render.h"
#include "platform/win32/win32_internal.h"

void Win32PaintRect(HDC dc, RECT rect, uint32_t pixel) { Win32FillDcRect(dc, rect, pixel); }

// Four one-pixel strips drawn inside rect, so the right and bottom edges use the last column and
// row within it.
void Win32PaintFrame(HDC dc, RECT rect, uint32_t pixel) {
  Win32FillDcRect(dc, {rect.left, rect.top, rect.right, rect.top + 1}, pixel);
  Win32FillDcRect(dc, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, pixel);
  Win32FillDcRect(dc, {rect.left, rect.top, rect.left + 1, rect.bottom}, pixel);
  Win32FillDcRect(dc, {rect.right - 1, rect.top, rect.right, rect.bottom}, pixel);
}

// Dotted, one pixel on and one off, as the system draws keyboard focus.
void Win32PaintFocusRect(HDC dc, RECT rect) {
  // Starts at the corner pixels and sets every other pixel along each edge.
  for (int x = rect.left; x < rect.right; x += 2) {
    Win32FillDcRect(dc, {x, rect.top, x + 1, rect.top + 1}, kTextPixel);
    Win32FillDcRect(dc, {x, rect.bottom - 1, x + 1, rect.bottom}, kTextPixel);
  }
  for (int y = rect.top; y < rect.bottom; y += 2) {
    Win32FillDcRect(dc, {rect.left, y, rect.left + 1, y + 1}, kTextPixel);
    Win32FillDcRect(dc, {rect.right - 1, y, rect.right, y + 1}, kTextPixel);
  }
}

// Uses the font from WM_SETFONT, or the stock GUI font when none was set or there is no record.
HGDIOBJ Win32ControlFont(HWND window) {
  Win32Window* record = Win32FindWindow(window);
  if (record && record->font) return record->font;
  return GetStockObject(DEFAULT_GUI_FONT);
}

// Transparent background, so the fill painted beforehand shows through. DT_NOPREFIX prints '&'
// literally. The previous font is restored afterwards.
void Win32PaintText(HDC dc, HWND window, const char* text, RECT rect, UINT format, uint32_t pixel) {
  HGDIOBJ previousFont = SelectObject(dc, Win32ControlFont(window));
  SetTextColor(dc, Win32ColorFromPixel(pixel));
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, text, -1, &rect, format | DT_NOPREFIX);
  SelectObject(dc, previousFont);
}

// Measured by the font renderer at the em size of the control's font, not through a DC.
int Win32TextWidth(HWND window, const char* text) {
  return FontMeasureText(text, -1, Win32FontEmPixels(Win32ControlFont(window)));
}

int Win32TextHeight(HWND window) {
  return FontGetMetrics(Win32FontEmPixels(Win32ControlFont(window))).height;
}

// WM_COMMAND carries the control id in the low word and the code in the high word. Nothing is sent
// without a parent.
void Win32NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

bool Win32PointInClient(HWND window, LPARAM lParam) {
  RECT client;
  GetClientRect(window, &client);
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

void* Win32ControlState(HWND window, size_t size) {
  Win32Window* record = Win32FindWindow(window);
  if (!record) return nullptr;
  // Size counts only on the first call; later calls return the existing block whatever size they
  // pass.
  if (!record->controlData) record->controlData = std::calloc(1, size);
  return record->controlData;
}

void Win32FreeControlState(HWND window) {
  Win32Window* record = Win32FindWindow(window);
  if (!record) return;
  // Freeing null does nothing, so a second call is harmless.
  std::free(record->controlData);
  record->controlData = nullptr;
}
