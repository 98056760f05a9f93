// Activation, keyboard focus and mouse capture of the process's windows.
#include <SDL.h>

#include "platform/win32/win32_display.h"
#include "platform/win32/win32_internal.h"

namespace {

// This is the active top-level window, which is null before any activation and after deactivation.
HWND activeWindow = nullptr;
// This may be a child window; Win32KeyboardTarget falls back to the active window while it is
// null.
HWND focusWindow = nullptr;
HWND captureWindow = nullptr;
// This stays true from the WM_ACTIVATEAPP(TRUE) broadcast until the FALSE one, so each is sent
// once per change.
bool appActive = false;

// Every top-level window of the process hears about the process gaining or losing activation.
void SendActivateApp(bool active) {
  // Handles are gathered before any message is sent, so a handler that creates or destroys windows
  // cannot change which windows are told.
  HWND handles[kMaxWindows];
  int count = 0;
  for (const Win32Window& window : win32Windows) {
    if (window.handle != nullptr && window.parent == nullptr && !window.foreign) {
      handles[count++] = window.handle;
    }
  }
  for (int i = 0; i < count; i++) SendMessageA(handles[i], WM_ACTIVATEAPP, active, 0);
}

}  // namespace

void Win32Activate(HWND topLevel) {
  if (topLevel == activeWindow) return;
  HWND previous = activeWindow;
  // The old window hears first, with the new one in lParam.
  if (previous != nullptr) SendMessageA(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(topLevel));
  if (!appActive) {
    appActive = true;
    SendActivateApp(true);
  }
  // This is set before WA_ACTIVE is sent, so DefWindowProcA's SetFocus on WM_ACTIVATE finds its
  // top-level already active and does not come back into this function.
  activeWindow = topLevel;
  SendMessageA(topLevel, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
}

// Sends WA_INACTIVE with no new window, then WM_ACTIVATEAPP(FALSE), then WM_KILLFOCUS; the focus
// is cleared before the last so GetFocus already answers null in its handler.
void Win32DeactivateApp() {
  if (!appActive) return;
  HWND previous = activeWindow;
  appActive = false;
  activeWindow = nullptr;
  if (previous != nullptr) SendMessageA(previous, WM_ACTIVATE, WA_INACTIVE, 0);
  SendActivateApp(false);
  if (focusWindow != nullptr) {
    HWND lost = focusWindow;
    focusWindow = nullptr;
    SendMessageA(lost, WM_KILLFOCUS, 0, 0);
  }
}

// Only clears the records; no deactivation or focus-loss messages are sent.
void Win32ForgetWindowInput(HWND window) {
  if (captureWindow == window) captureWindow = nullptr;
  if (focusWindow == window) focusWindow = nullptr;
  if (activeWindow == window) activeWindow = nullptr;
}

HWND Win32KeyboardTarget() { return focusWindow != nullptr ? focusWindow : activeWindow; }

// Returns the previous focus, or null with nothing changed when the window is unknown or disabled;
// a null window just takes the focus away.
HWND SetFocus(HWND window) {
  HWND previous = focusWindow;
  if (window == previous) return previous;
  Win32Window* record = Win32FindWindow(window);
  if (window != nullptr && (record == nullptr || (record->style & WS_DISABLED) != 0)) return nullptr;
  if (record != nullptr) {
    Win32Window* top = Win32TopLevelOf(record);
    // Focusing a window inside an inactive, non-foreign top-level window activates that top-level
    // window first.
    if (top != nullptr && top->handle != activeWindow && !top->foreign) Win32Activate(top->handle);
    // Activation may already have moved the focus (DefWindowProcA on WM_ACTIVATE).
    previous = focusWindow;
    if (previous == window) return previous;
  }
  // The focus is recorded before WM_KILLFOCUS, so the losing window's handler already sees the new
  // focus.
  focusWindow = window;
  if (previous != nullptr) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere; WM_SETFOCUS is then not sent.
  if (window != nullptr && focusWindow == window) {
    SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  }
  return previous;
}

HWND GetFocus(void) { return focusWindow; }
HWND GetActiveWindow(void) { return activeWindow; }

HWND SetActiveWindow(HWND window) {
  HWND previous = activeWindow;
  Win32Window* record = Win32FindWindow(window);
  // Only known top-level windows qualify; for the window already active nothing is sent, and that
  // window is returned.
  if (record == nullptr || record->parent != nullptr) return nullptr;
  Win32Activate(window);
  return previous;
}

BOOL SetForegroundWindow(HWND window) {
  Win32Window* record = Win32FindWindow(window);
  if (record == nullptr) return FALSE;
  Win32Window* top = Win32TopLevelOf(record);
  // Foreign windows are raised but not activated.
  WinsysRaiseWindow(top);
  if (!top->foreign) Win32Activate(top->handle);
  return TRUE;
}

HWND SetCapture(HWND window) {
  HWND previous = captureWindow;
  // An unknown window releases the capture instead; the previous captor is returned either way.
  captureWindow = Win32FindWindow(window) != nullptr ? window : nullptr;
  if (WinsysHasDisplay()) SDL_CaptureMouse(captureWindow != nullptr ? SDL_TRUE : SDL_FALSE);
  return previous;
}

BOOL ReleaseCapture(void) {
  captureWindow = nullptr;
  if (WinsysHasDisplay()) SDL_CaptureMouse(SDL_FALSE);
  return TRUE;
}

HWND Win32CaptureWindow() { return captureWindow; }

// Only the standard cursors exist: a cursor handle is the resource id LoadCursorA was given.
HCURSOR SetCursor(HCURSOR cursor) {
  // This is kept even without a display, so the return value is always the last cursor set.
  static HCURSOR current = nullptr;
  // There is one SDL cursor per kind, made on first use and then reused; slot 0, the arrow, also
  // covers any id not listed below.
  static SDL_Cursor* sdlCursors[4] = {};
  HCURSOR previous = current;
  current = cursor;
  // A null cursor is recorded but leaves the shown cursor as it was.
  if (!WinsysHasDisplay() || cursor == nullptr) return previous;
  uintptr_t id = reinterpret_cast<uintptr_t>(cursor);
  int slot = 0;
  SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
  if (id == reinterpret_cast<uintptr_t>(IDC_HAND)) {
    slot = 1;
    kind = SDL_SYSTEM_CURSOR_HAND;
  } else if (id == reinterpret_cast<uintptr_t>(IDC_IBEAM)) {
    slot = 2;
    kind = SDL_SYSTEM_CURSOR_IBEAM;
  } else if (id == reinterpret_cast<uintptr_t>(IDC_WAIT)) {
    slot = 3;
    kind = SDL_SYSTEM_CURSOR_WAIT;
  }
  // If creation fails, the slot stays empty and is tried again on the next call.
  if (sdlCursors[slot] == nullptr) sdlCursors[slot] = SDL_CreateSystemCursor(kind);
  if (sdlCursors[slot] != nullptr) SDL_SetCursor(sdlCursors[slot]);
  return previous;
}
