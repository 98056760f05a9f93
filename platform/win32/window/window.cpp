// user32 window classes and windows: creation, destruction, placement, window data.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/win32_display.h"
#include "platform/win32/win32_internal.h"

// Class table. A slot is free while used is false, and each window refers to its class by slot
// index.
Win32Class win32Classes[kMaxWindowClasses];
// Window table. A slot is free while its handle is null, and every lookup is a linear scan by
// handle.
Win32Window win32Windows[kMaxWindows];

namespace {

// The size of the host's preview pane when no display can tell it.
constexpr int kHeadlessPreviewWidth = 152;
constexpr int kHeadlessPreviewHeight = 112;

// Counter of issued handles. It only grows, and Win32AdoptForeignWindow rejects any value at or
// below it, so a handle we issued is never taken for a host window.
uintptr_t lastWindowHandle = 0;

// Skips values an adopted host window already uses.
HWND NewWindowHandle() {
  // The counter is incremented before use, so null is never issued. If an adopted window already
  // holds the next value, the loop steps past it.
  HWND handle;
  do {
    handle = reinterpret_cast<HWND>(++lastWindowHandle);
  } while (Win32FindWindow(handle) != nullptr);
  return handle;
}

// snprintf truncates to size-1 characters and always terminates, and a null source yields an empty
// string.
void CopyText(char* destination, size_t size, const char* source) {
  std::snprintf(destination, size, "%s", source != nullptr ? source : "");
}

// Returns the first free slot, or null when all kMaxWindows are in use, which callers turn into
// failure.
Win32Window* FreeWindowSlot() {
  for (Win32Window& window : win32Windows) {
    if (window.handle == nullptr) return &window;
  }
  return nullptr;
}

// A missing name or procedure fails with 0 without setting the last error. A name matching an
// existing class case-insensitively fails with ERROR_CLASS_ALREADY_EXISTS. Only the fields copied
// below are kept; the slot is reset first so everything else starts zeroed.
ATOM RegisterClassRecord(const WNDCLASSEXA& wc) {
  if (wc.lpszClassName == nullptr || wc.lpfnWndProc == nullptr) return 0;
  if (Win32FindClass(wc.lpszClassName) != nullptr) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  for (int i = 0; i < kMaxWindowClasses; i++) {
    Win32Class& c = win32Classes[i];
    if (c.used) continue;
    c = Win32Class{};
    c.used = true;
    CopyText(c.name, sizeof c.name, wc.lpszClassName);
    c.style = wc.style;
    c.proc = wc.lpfnWndProc;
    c.instance = wc.hInstance;
    c.icon = wc.hIcon;
    c.cursor = wc.hCursor;
    c.background = wc.hbrBackground;
    // The atom is 0xC000 plus the slot index, so the third slot (i = 2) gives 0xC002. When every
    // slot is used, 0 is returned.
    return ATOM(0xC000 + i);
  }
  return 0;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Gives one zeroed 32-bit pixel per client point, so 640x480 is 307200 pixels. The multiplication
// is done in size_t to avoid int overflow. An empty or inverted rect leaves surface null and still
// succeeds; only a failed allocation returns false.
bool AllocateSurface(Win32Window* window) {
  int width = Width(window->rect), height = Height(window->rect);
  if (width <= 0 || height <= 0) return true;
  window->surface = static_cast<uint32_t*>(std::calloc(size_t(width) * size_t(height), 4));
  if (window->surface == nullptr) return false;
  window->surfaceWidth = width;
  window->surfaceHeight = height;
  return true;
}

// Keeps a top-level surface the size of the client area; old pixels stay where they fit.
void ResizeSurface(Win32Window* window) {
  int width = Width(window->rect), height = Height(window->rect);
  if (width == window->surfaceWidth && height == window->surfaceHeight) return;
  uint32_t* old = window->surface;
  int oldWidth = window->surfaceWidth, oldHeight = window->surfaceHeight;
  // The fields are cleared first, so a new size with zero width or height leaves surface null with
  // zero dimensions, and the copy loops then do nothing.
  window->surface = nullptr;
  window->surfaceWidth = window->surfaceHeight = 0;
  if (!AllocateSurface(window)) return;
  // Copies the overlapping top-left block. Going from 100x50 to 80x60, 50 rows of 80 pixels are
  // kept and the rest stay zero.
  for (int y = 0; y < height && y < oldHeight; y++) {
    for (int x = 0; x < width && x < oldWidth; x++) {
      window->surface[y * width + x] = old[y * oldWidth + x];
    }
  }
  std::free(old);
}

// The own DC and the window-system window are released while the record still holds its handle.
// Zeroing the record afterwards marks the slot free.
void FreeRecord(Win32Window* window) {
  Win32FreeOwnDc(window->handle);
  WinsysDestroyWindow(window);
  std::free(window->surface);
  *window = Win32Window{};
}

// Width goes in the low word of lParam and height in the high word; wParam is always 0.
void SendSize(HWND handle, const RECT& rect) {
  SendMessageA(handle, WM_SIZE, 0, MAKELPARAM(Width(rect), Height(rect)));
}

// Declared ahead because Destroy and DestroyChildren call each other.
void Destroy(Win32Window* window);

// Destroys both children and owned top-level windows in one pass. Records already marked
// destroying are skipped, so a procedure that destroys its ancestor during teardown does not
// recurse forever.
void DestroyChildren(HWND parent) {
  for (Win32Window& child : win32Windows) {
    if (child.handle != nullptr && !child.destroying && (child.parent == parent || child.owner == parent)) {
      Destroy(&child);
    }
  }
}

// WM_DESTROY reaches the window before its children; WM_NCDESTROY after them.
void Destroy(Win32Window* window) {
  // Saved because FreeRecord zeroes the record before the last uses of the handle are done.
  HWND handle = window->handle;
  // Set first, so IsWindow already reports false during WM_DESTROY and a nested DestroyWindow
  // returns TRUE without starting again.
  window->destroying = true;
  // The rect is in parent client coordinates, so this repaints exactly the area the window
  // covered.
  if (window->parent != nullptr) InvalidateRect(window->parent, &window->rect, TRUE);
  WinsysShowWindow(window, false);
  SendMessageA(handle, WM_DESTROY, 0, 0);
  DestroyChildren(handle);
  // Input state, queued messages and timers for the handle are dropped before the slot is freed,
  // so nothing still queued for it is delivered afterwards.
  Win32ForgetWindowInput(handle);
  Win32ForgetWindowMessages(handle);
  Win32KillWindowTimers(handle);
  SendMessageA(handle, WM_NCDESTROY, 0, 0);
  FreeRecord(window);
}

// HWND_TOPMOST makes a window topmost; HWND_NOTOPMOST, and HWND_BOTTOM, take that away.
void SetTopmost(Win32Window* window, HWND insertAfter) {
  // Any insertAfter other than the three named values keeps the current state. The window system
  // is called only when the state actually flips.
  bool topmost = (window->exStyle & WS_EX_TOPMOST) != 0;
  if (insertAfter == HWND_TOPMOST) topmost = true;
  if (insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM) topmost = false;
  if (topmost == ((window->exStyle & WS_EX_TOPMOST) != 0)) return;
  window->exStyle = topmost ? (window->exStyle | WS_EX_TOPMOST) : (window->exStyle & ~DWORD(WS_EX_TOPMOST));
  WinsysSetTopmost(window, topmost);
}

// Does nothing when visibility is unchanged, so WM_SHOWWINDOW is never sent twice. It is sent
// before the style changes, so the procedure still sees the old state. A top-level window goes to
// the window system; a child only repaints its area in the parent.
void SetVisible(Win32Window* window, bool visible) {
  bool wasVisible = (window->style & WS_VISIBLE) != 0;
  if (visible == wasVisible) return;
  SendMessageA(window->handle, WM_SHOWWINDOW, visible, 0);
  if (visible) {
    window->style |= WS_VISIBLE;
  } else {
    window->style &= ~DWORD(WS_VISIBLE);
  }
  if (window->parent == nullptr) {
    WinsysShowWindow(window, visible);
  } else {
    InvalidateRect(window->parent, &window->rect, TRUE);
  }
  if (visible) InvalidateRect(window->handle, nullptr, TRUE);
}

// Returns the parent for a child and the owner for a top-level window; null when there is neither.
HWND ParentOf(const Win32Window* window) {
  return window->parent != nullptr ? window->parent : window->owner;
}

}  // namespace

// ---- Internal lookups -------------------------------------------------------------------------

Win32Window* Win32FindWindow(HWND window) {
  // A null handle must not match, since free slots hold a null handle.
  if (window == nullptr) return nullptr;
  for (Win32Window& record : win32Windows) {
    if (record.handle == window) return &record;
  }
  return nullptr;
}

Win32Class* Win32FindClass(const char* name) {
  if (name == nullptr) return nullptr;
  for (Win32Class& c : win32Classes) {
    if (c.used && strcasecmp(c.name, name) == 0) return &c;
  }
  return nullptr;
}

// Follows parent links only, not owners, so an owned popup is its own top level. Returns null if a
// parent link no longer resolves.
Win32Window* Win32TopLevelOf(Win32Window* window) {
  while (window != nullptr && window->parent != nullptr) window = Win32FindWindow(window->parent);
  return window;
}

// Sums the rect origins of the window and its ancestors, leaving out the top level, whose rect is
// its screen position. A child at (10,20) inside a child at (5,5) gives (15,25).
POINT Win32OffsetInTopLevel(Win32Window* window) {
  POINT offset = {0, 0};
  while (window != nullptr && window->parent != nullptr) {
    offset.x += window->rect.left;
    offset.y += window->rect.top;
    window = Win32FindWindow(window->parent);
  }
  return offset;
}

// Returns the window's area in top-level client coordinates, cut by every ancestor's area. A
// 50-wide child at x=80 inside a 100-wide parent becomes 80..100. When the area is empty, it
// collapses to zero width at its left or top edge.
RECT Win32ClipToWindow(Win32Window* window) {
  RECT clip = {0, 0, Width(window->rect), Height(window->rect)};
  POINT offset = Win32OffsetInTopLevel(window);
  clip.left += offset.x;
  clip.right += offset.x;
  clip.top += offset.y;
  clip.bottom += offset.y;
  for (Win32Window* p = Win32FindWindow(window->parent); p != nullptr; p = Win32FindWindow(p->parent)) {
    POINT o = Win32OffsetInTopLevel(p);
    RECT r = {o.x, o.y, o.x + Width(p->rect), o.y + Height(p->rect)};
    if (r.left > clip.left) clip.left = r.left;
    if (r.top > clip.top) clip.top = r.top;
    if (r.right < clip.right) clip.right = r.right;
    if (r.bottom < clip.bottom) clip.bottom = r.bottom;
  }
  if (clip.right < clip.left) clip.right = clip.left;
  if (clip.bottom < clip.top) clip.bottom = clip.top;
  return clip;
}

// Every level up to the top must carry WS_VISIBLE, but adopted foreign windows count as visible
// regardless. A broken parent link gives false.
bool Win32IsShown(Win32Window* window) {
  for (; window != nullptr; window = Win32FindWindow(window->parent)) {
    if ((window->style & WS_VISIBLE) == 0 && !window->foreign) return false;
    if (window->parent == nullptr) return true;
  }
  return false;
}

bool Win32IsFullScreenWindow(const Win32Window* window) {
  return window->parent == nullptr && !window->foreign && (window->style & WS_POPUP) != 0 &&
         (window->exStyle & WS_EX_TOPMOST) != 0 && (window->style & WS_CAPTION) == 0;
}

// The point is in the top level's client coordinates, and topLevel must not be null. A hidden or
// disabled child does not catch the point, so it falls to that child's parent. Returns the deepest
// hit and fills clientPoint in that window's client coordinates.
HWND Win32WindowFromPoint(Win32Window* topLevel, POINT point, POINT* clientPoint) {
  Win32Window* found = topLevel;
  while (found != nullptr) {
    // Later siblings are above earlier ones: take the last hit among them, then descend.
    Win32Window* hit = nullptr;
    for (Win32Window& child : win32Windows) {
      if (child.handle == nullptr || child.parent != found->handle) continue;
      if ((child.style & WS_VISIBLE) == 0 || (child.style & WS_DISABLED) != 0) continue;
      // Clipping to the ancestors keeps a child that sticks out of its parent from catching points
      // outside the parent.
      RECT clip = Win32ClipToWindow(&child);
      if (point.x >= clip.left && point.x < clip.right && point.y >= clip.top && point.y < clip.bottom) {
        hit = &child;
      }
    }
    if (hit == nullptr) break;
    found = hit;
  }
  POINT offset = Win32OffsetInTopLevel(found);
  if (clientPoint != nullptr) *clientPoint = POINT{point.x - offset.x, point.y - offset.y};
  return found->handle;
}

// Wraps a host-supplied handle in a record with no class (index -1) and the foreign flag. The size
// comes from the display when there is one, else from the headless preview size. Fails when the
// display cannot size the handle or no slot is free.
Win32Window* Win32AdoptForeignWindow(HWND handle) {
  uintptr_t id = reinterpret_cast<uintptr_t>(handle);
  // A handle we issued once is stale, never a host window.
  if (id == 0 || id <= lastWindowHandle) return nullptr;
  int width = kHeadlessPreviewWidth, height = kHeadlessPreviewHeight;
  bool onDisplay = WinsysHasDisplay();
  if (onDisplay && !WinsysForeignWindowSize(id, &width, &height)) return nullptr;
  Win32Window* window = FreeWindowSlot();
  if (window == nullptr) return nullptr;
  *window = Win32Window{};
  window->handle = handle;
  window->classIndex = -1;
  window->foreign = true;
  // Marked visible so Win32IsShown succeeds. The rect starts at 0,0 because the record has no
  // parent.
  window->style = WS_VISIBLE;
  window->rect = RECT{0, 0, width, height};
  if (!AllocateSurface(window)) {
    *window = Win32Window{};
    return nullptr;
  }
  // Headless, the adopted window is only an offscreen surface.
  if (onDisplay) WinsysAttachForeignWindow(window, id);
  return window;
}

// DestroyWindow refuses foreign records, so this is the only path that tears them down.
void Win32DestroyForeignWindow(Win32Window* window) {
  if (window->handle == nullptr || !window->foreign) return;
  Destroy(window);
}

// ---- Classes ----------------------------------------------------------------------------------

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
  return windowClass != nullptr ? RegisterClassRecord(*windowClass) : 0;
}

// Only the fields below are carried over to the extended form; the rest stay zero.
ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  if (windowClass == nullptr) return 0;
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.style = windowClass->style;
  wc.lpfnWndProc = windowClass->lpfnWndProc;
  wc.hInstance = windowClass->hInstance;
  wc.hIcon = windowClass->hIcon;
  wc.hCursor = windowClass->hCursor;
  wc.hbrBackground = windowClass->hbrBackground;
  wc.lpszClassName = windowClass->lpszClassName;
  return RegisterClassRecord(wc);
}

// Fails while a window of the class still exists, as Win32 does.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  Win32Class* c = Win32FindClass(className);
  if (c == nullptr) return FALSE;
  // The pointer difference gives the slot index, which windows store as classIndex.
  int index = int(c - win32Classes);
  for (const Win32Window& window : win32Windows) {
    if (window.handle != nullptr && window.classIndex == index) return FALSE;
  }
  *c = Win32Class{};
  return TRUE;
}

// ---- Creation and destruction -------------------------------------------------------------------

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  WinsysInitVideo();
  Win32Class* c = Win32FindClass(className);
  if (c == nullptr) return nullptr;
  bool child = (style & WS_CHILD) != 0;
  Win32Window* parentRecord = nullptr;
  // A parent handle we did not issue is adopted as a host window, so a host-supplied HWND can
  // parent our windows.
  if (parent != nullptr) {
    parentRecord = Win32FindWindow(parent);
    if (parentRecord == nullptr) parentRecord = Win32AdoptForeignWindow(parent);
    if (parentRecord == nullptr) return nullptr;
  }
  if (child && parentRecord == nullptr) return nullptr;
  Win32Window* window = FreeWindowSlot();
  if (window == nullptr) return nullptr;

  // CW_USEDEFAULT in x places the window at 0,0 and ignores y. CW_USEDEFAULT in width gives
  // 640x480 and ignores height.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  *window = Win32Window{};
  window->handle = NewWindowHandle();
  window->classIndex = int(c - win32Classes);
  window->proc = c->proc;
  // With WS_CHILD, parent is the real parent and menu becomes the control id. Otherwise parent is
  // only the owner and the id is 0.
  window->parent = child ? parent : nullptr;
  window->owner = child ? nullptr : parent;
  // WS_VISIBLE is withheld until the creation messages are done. The window is then shown through
  // ShowWindow, which sends WM_SHOWWINDOW.
  window->style = style & ~DWORD(WS_VISIBLE);
  window->exStyle = exStyle;
  window->id = child ? LONG_PTR(reinterpret_cast<uintptr_t>(menu)) : 0;
  window->instance = instance;
  // Negative sizes give an empty rect at x, y.
  window->rect = RECT{x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
  HWND handle = window->handle;
  // Only top-level windows get a surface and a window-system window; children get neither.
  if (!child) {
    if (!AllocateSurface(window)) {
      FreeRecord(window);
      return nullptr;
    }
    WinsysCreateWindow(window);
  }

  // The struct holds the defaulted position and size but the caller's full style. It lives on the
  // stack, so its pointer is valid only during the two sends below.
  CREATESTRUCTA cs = {};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = LONG(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
  // A zero result aborts the creation. WM_NCDESTROY is sent without WM_DESTROY, and the record is
  // looked up again because the procedure may already have destroyed it.
  if (SendMessageA(handle, WM_NCCREATE, 0, csParam) == 0) {
    Win32Window* record = Win32FindWindow(handle);
    if (record != nullptr) {
      SendMessageA(handle, WM_NCDESTROY, 0, 0);
      FreeRecord(record);
    }
    return nullptr;
  }
  // Going through DestroyWindow sends both WM_DESTROY and WM_NCDESTROY before returning null.
  if (SendMessageA(handle, WM_CREATE, 0, csParam) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  window = Win32FindWindow(handle);
  if (window == nullptr) return nullptr;  // destroyed by its own WM_CREATE
  // One WM_SIZE with the initial client size is sent, then the window is shown if the caller asked
  // for WS_VISIBLE.
  SendSize(handle, window->rect);
  if ((style & WS_VISIBLE) != 0) ShowWindow(handle, SW_SHOW);
  return handle;
}

BOOL DestroyWindow(HWND window) {
  Win32Window* record = Win32FindWindow(window);
  // Foreign windows cannot be destroyed here. A repeat call during teardown reports success
  // without destroying again.
  if (record == nullptr || record->foreign) return FALSE;
  if (record->destroying) return TRUE;
  Destroy(record);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  Win32Window* record = Win32FindWindow(window);
  // Reports false from the start of teardown, although Win32FindWindow still finds the record
  // until FreeRecord runs.
  return record != nullptr && !record->destroying;
}

// ---- Showing and placement ----------------------------------------------------------------------

BOOL ShowWindow(HWND window, int command) {
  Win32Window* record = Win32FindWindow(window);
  if (record == nullptr) return FALSE;
  BOOL wasVisible = (record->style & WS_VISIBLE) != 0;
  // Only SW_HIDE and SW_MINIMIZE hide; every other command shows, because no minimized or
  // maximized state is kept. Activation is for shown non-foreign top-level windows, except with
  // SW_SHOWNOACTIVATE or SW_SHOWMINIMIZED. The previous visibility is returned.
  bool show = command != SW_HIDE && command != SW_MINIMIZE;
  SetVisible(record, show);
  bool activates = show && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINIMIZED;
  if (activates && record->parent == nullptr && !record->foreign) Win32Activate(window);
  return wasVisible;
}

BOOL UpdateWindow(HWND window) {
  Win32Window* record = Win32FindWindow(window);
  if (record == nullptr) return FALSE;
  // WM_PAINT is sent synchronously only when the update rect has area. {0,0,0,10} has zero width,
  // so nothing is sent.
  if (record->updateRect.right > record->updateRect.left && record->updateRect.bottom > record->updateRect.top) {
    SendMessageA(window, WM_PAINT, 0, 0);
  }
  return TRUE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Win32Window* record = Win32FindWindow(window);
  if (record == nullptr || record->foreign) return FALSE;
  // Z-order is handled only as setting or clearing topmost.
  if ((flags & SWP_NOZORDER) == 0) SetTopmost(record, insertAfter);
  RECT old = record->rect;
  RECT rect = old;
  if ((flags & SWP_NOMOVE) == 0) {
    // Moving keeps the size: {10,10,110,60} moved to (0,0) becomes {0,0,100,50}. Sizing then works
    // from the new left and top, with negative sizes clamped to 0.
    rect.right += x - rect.left;
    rect.bottom += y - rect.top;
    rect.left = x;
    rect.top = y;
  }
  if ((flags & SWP_NOSIZE) == 0) {
    rect.right = rect.left + (cx > 0 ? cx : 0);
    rect.bottom = rect.top + (cy > 0 ? cy : 0);
  }
  bool resized = Width(rect) != Width(old) || Height(rect) != Height(old);
  record->rect = rect;
  // A top-level window resizes its surface and re-syncs with the window system. A child repaints
  // its old area in the parent.
  if (record->parent == nullptr) {
    ResizeSurface(record);
    WinsysShowWindow(record, (record->style & WS_VISIBLE) != 0);
  } else {
    InvalidateRect(record->parent, &old, TRUE);
  }
  // WM_SIZE is sent only when the width or height changed, not on a pure move.
  if (resized) SendSize(window, rect);
  if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(window, SW_SHOW);
  if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(window, SW_HIDE);
  if ((flags & SWP_NOREDRAW) == 0) InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // Never touches z-order. repaint FALSE maps to SWP_NOREDRAW.
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  Win32Window* record = Win32FindWindow(window);
  // An unknown handle is tried as a host window, so asking for a host window's size adopts it.
  if (record == nullptr) record = Win32AdoptForeignWindow(window);
  if (record == nullptr || rect == nullptr) return FALSE;
  *rect = RECT{0, 0, Width(record->rect), Height(record->rect)};
  return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  Win32Window* record = Win32FindWindow(window);
  if (record == nullptr || rect == nullptr) return FALSE;
  // There is no frame, so the window rect is the client size placed at the client origin on
  // screen.
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  *rect = RECT{origin.x, origin.y, origin.x + Width(record->rect), origin.y + Height(record->rect)};
  return TRUE;
}

// Frames are drawn by the desktop's window manager, outside the client area, so no style adds to it.
BOOL AdjustWindowRect(LPRECT rect, DWORD, BOOL) { return rect != nullptr; }

BOOL ClientToScreen(HWND window, LPPOINT point) {
  Win32Window* record = Win32FindWindow(window);
  if (record == nullptr || point == nullptr) return FALSE;
  POINT offset = Win32OffsetInTopLevel(record);
  Win32Window* top = Win32TopLevelOf(record);
  // The top level's rect is its screen position; adding the in-window offset converts client to
  // screen.
  point->x += offset.x + top->rect.left;
  point->y += offset.y + top->rect.top;
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  POINT origin = {0, 0};
  // Subtracts the screen position of the client origin, the inverse of ClientToScreen.
  if (point == nullptr || !ClientToScreen(window, &origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL IsWindowVisible(HWND window) {
  Win32Window* record = Win32FindWindow(window);
  return record != nullptr && Win32IsShown(record);
}

BOOL IsWindowEnabled(HWND window) {
  Win32Window* record = Win32FindWindow(window);
  return record != nullptr && (record->style & WS_DISABLED) == 0;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  Win32Window* record = Win32FindWindow(window);
  if (record == nullptr) return FALSE;
  BOOL wasDisabled = (record->style & WS_DISABLED) != 0;
  // enable is normalised to bool, so any nonzero value means enable. When nothing changes, no
  // WM_ENABLE is sent. The previous disabled state is returned.
  if (bool(enable) == !wasDisabled) return wasDisabled;
  if (enable) {
    record->style &= ~DWORD(WS_DISABLED);
  } else {
    record->style |= WS_DISABLED;
    // Focus is cleared only when this window itself holds it, not when a descendant does.
    if (GetFocus() == window) SetFocus(nullptr);
  }
  SendMessageA(window, WM_ENABLE, enable, 0);
  return wasDisabled;
}

HWND GetParent(HWND window) {
  Win32Window* record = Win32FindWindow(window);
  // A top-level window reports its owner here.
  return record != nullptr ? ParentOf(record) : nullptr;
}

// ---- Window data --------------------------------------------------------------------------------

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  Win32Window* record = Win32FindWindow(window);
  // An unknown window or index yields 0, which cannot be told apart from a stored 0.
  if (record == nullptr) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(record->proc);
    case GWLP_USERDATA: return record->userData;
    case GWL_STYLE: return LONG_PTR(record->style);
    case GWL_EXSTYLE: return LONG_PTR(record->exStyle);
    case GWLP_ID: return record->id;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(record->instance);
    case DWLP_MSGRESULT: return record->msgResult;
    default: return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  Win32Window* record = Win32FindWindow(window);
  if (record == nullptr) return 0;
  // Read through the getter so the returned previous value matches what GetWindowLongPtrA reports.
  LONG_PTR old = GetWindowLongPtrA(window, index);
  switch (index) {
    case GWLP_WNDPROC: record->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_USERDATA: record->userData = value; break;
    // The style is stored as is; changing WS_VISIBLE or WS_DISABLED here shows, hides or disables
    // nothing.
    case GWL_STYLE: record->style = DWORD(value); break;
    case GWL_EXSTYLE: record->exStyle = DWORD(value); break;
    case GWLP_ID: record->id = value; break;
    case GWLP_HINSTANCE: record->instance = reinterpret_cast<HINSTANCE>(value); break;
    case DWLP_MSGRESULT: record->msgResult = value; break;
    // An unknown index changes nothing and returns 0.
    default: return 0;
  }
  return old;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  if (Win32FindWindow(window) == nullptr) return FALSE;
  // The text is kept only by the window procedure; success is a nonzero WM_SETTEXT result.
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowTextA(HWND window, LPSTR text, int maxCount) {
  if (text == nullptr || maxCount <= 0) return 0;
  // The buffer is emptied first, so a missing window leaves an empty string.
  text[0] = '\0';
  if (Win32FindWindow(window) == nullptr) return 0;
  return int(SendMessageA(window, WM_GETTEXT, WPARAM(maxCount), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND window) {
  if (Win32FindWindow(window) == nullptr) return 0;
  return int(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Icons and cursors ----------------------------------------------------------------------------

// Icons are never drawn on Linux; a non-null handle is all a class needs.
HICON LoadIconA(HINSTANCE, LPCSTR name) {
  // The handle is the name pointer or the integer resource id itself, and is never null.
  return reinterpret_cast<HICON>(const_cast<char*>(name != nullptr ? name : IDI_APPLICATION));
}

// A cursor handle is its resource id; SetCursor maps the standard ones to system cursors.
HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  return reinterpret_cast<HCURSOR>(const_cast<char*>(name != nullptr ? name : IDC_ARROW));
}
