// Platform-internal model of the Win32 window subset; the window systems under it are in
// platform/winsys/. System code never includes this;
// the dialog and control layer, the Direct3D stand-in and the tests of platform/ do.
//
// Windows
//   A fixed table of `Win32Window` records. A handle is a counter value cast to HWND (1, 2, 3 ...,
//   never reused), so a stale handle is simply not found and IsWindow is false for it. A host window
//   named by its X11 id (the preview's parent) is adopted on first use as a "foreign" top-level
//   record whose handle is that id (Win32AdoptForeignWindow).
//   `rect` is relative to the parent's client area (top-level: screen). Top-level windows have no
//   drawn non-client area on Linux (the desktop's window manager draws frames), so their client
//   area is their whole rect; AdjustWindowRect and GetClientRect agree on that.
//   A top-level WS_POPUP window with WS_EX_TOPMOST is the saver's full-screen window: on a display it
//   covers the screen (a borderless SDL window, or on Wayland a surface on every output), its surface
//   scaled to fit (aspect kept, black bars), or draws into the X11 window a screen-saver daemon
//   names. Other top-level windows get an SDL window of exactly their size. Existing X11 windows are
//   drawn into with Xlib, not SDL.
//
// Drawing
//   Every top-level window owns a surface: 32-bit pixels 0x00RRGGBB (the byte order of a 32-bit DIB),
//   rows top first, the size of its client area. GDI draws into it; a child draws into its top-level
//   surface at its offset, clipped to itself and its ancestors (Win32ClipToWindow). Drawing marks the
//   surface dirty; the message functions present dirty surfaces before they wait or report an empty
//   queue, and WinsysPresentSurface does it at once. Headless the surfaces exist all the same, so tests
//   can read pixels.
//
// Painting
//   InvalidateRect grows a window's update rectangle. When no posted message, input or quit is
//   pending, GetMessageA/PeekMessageA hand out WM_PAINT for windows with an update region, parents
//   before children, as Windows does. BeginPaint sends WM_ERASEBKGND when erasing was asked, validates
//   and returns a DC clipped to the update rectangle; EndPaint releases it.
//
// Input
//   Window-system events become posted messages: mouse messages go to the capture window
//   (SetCapture), else the deepest visible, enabled window under the cursor, in its client
//   coordinates; keys go to the focus window (SetFocus), else the active top-level window. SIGINT/SIGTERM post WM_QUIT.
//
// Who defines what: the window core (window.cpp, message_queue.cpp, timer.cpp, gdi.cpp,
// bitmap_file.cpp, and platform/winsys/) defines every user32/gdi32 call of windows.h except the
// dialog calls (DialogBoxParamA, EndDialog, IsDialogMessageA, GetDlgItem, GetDlgCtrlID,
// SendDlgItemMessageA, Set/GetDlgItemTextA, CheckDlgButton, IsDlgButtonChecked) and DrawTextA.
//
// Tables never grow; creation past their size fails the way the real call reports failure.
#pragma once
#include <windows.h>
#include <cstdint>

#include "platform/win32/win32_display.h"

struct SDL_Window;
struct WinsysDriver;

constexpr int kMaxWindowClasses = 64;
constexpr int kMaxWindows = 512;
constexpr int kMaxDcs = 64;
constexpr int kMaxGdiObjects = 1024;
constexpr int kMaxWindowText = 512;
constexpr int kMaxClassName = 64;

struct Win32Class {
  bool used;
  char name[kMaxClassName];
  UINT style;
  WNDPROC proc;
  HINSTANCE instance;
  HICON icon;
  HCURSOR cursor;
  HBRUSH background;
};

struct Win32Window {
  HWND handle;  // null: free slot
  int classIndex;  // into win32Classes; -1 for a foreign window
  WNDPROC proc;
  HWND parent;  // null for top-level windows
  HWND owner;  // top-level windows created with a parent handle (GetParent reports it)
  DWORD style;
  DWORD exStyle;
  LONG_PTR id;  // GWLP_ID (the HMENU argument of a child)
  HINSTANCE instance;
  char text[kMaxWindowText];
  RECT rect;  // relative to the parent's client area; top-level: screen
  bool foreign;  // adopted host window, not created by us
  bool destroying;  // WM_DESTROY sent, record about to be freed

  // Set/GetWindowLongPtrA slots.
  LONG_PTR userData;  // GWLP_USERDATA
  LONG_PTR msgResult;  // DWLP_MSGRESULT (dialogs)

  // For the dialog and control layer; the window core only clears them.
  DLGPROC dialogProc;
  LONG_PTR dialogData;
  HFONT font;  // WM_SETFONT
  void* controlData;  // owned by the control's procedure, freed by it on WM_NCDESTROY

  // Paint cycle.
  RECT updateRect;  // client coordinates; empty when valid
  bool eraseBackground;

  // Top-level only; the rest belongs to the window-system driver (platform/winsys/).
  const WinsysDriver* driver;  // null for a child, and for a foreign window until it is drawn into
  void* driverData;  // the driver's own record of the window; null when it keeps none
  uint32_t* surface;  // client-sized, 0x00RRGGBB
  int surfaceWidth, surfaceHeight;
  bool surfaceDirty;
  bool showsFrames;  // the Direct3D stand-in presents into it; exposure re-shows its last frame only
  bool frameMissed;  // a frame presented into it was not shown: the next is shown whole
};

// What a GDI handle stands for.
enum class Win32GdiKind { Free, Bitmap, Brush, Font, Pen };

struct Win32GdiObject {
  HGDIOBJ handle;
  Win32GdiKind kind;
  bool stock;  // DeleteObject leaves stock objects alone
  COLORREF color;  // brush, pen
  bool nullBrush;  // NULL_BRUSH paints nothing
  uint32_t* pixels;  // bitmap: 0x00RRGGBB, rows top first
  int width, height;
  int bitsPixel;  // as loaded, for GetObjectA
  int fontIndex;  // font: meaning given by the text layer
  int fontHeight;  // font: pixel height asked for
  int fontWeight;
};

struct Win32Dc {
  HDC handle;  // null: free slot
  HWND window;  // window DC; null for a memory DC
  bool memory;  // CreateCompatibleDC
  bool fromBeginPaint;
  bool ownDc;  // CS_OWNDC: the window's one DC, kept until the window is destroyed
  HGDIOBJ bitmap;  // memory DC: selected bitmap (a 1x1 stock one at creation, as in GDI)
  HGDIOBJ brush;
  HGDIOBJ font;
  HGDIOBJ pen;
  COLORREF textColor;
  COLORREF bkColor;
  int bkMode;
  bool hasPaintClip;  // BeginPaint: drawing is limited to the update rectangle
  RECT paintClip;  // client coordinates
};

// Where a DC's drawing lands: pixels, pitch in pixels, the DC origin in those pixels and the clip
// rectangle in pixel coordinates (already intersected with the target's bounds). Pixels are null when
// the target has nothing to draw into (a memory DC with its stock 1x1 bitmap still has one pixel).
struct Win32DrawTarget {
  uint32_t* pixels;
  int width, height;  // of the whole pixel buffer; pitch is `width`
  POINT origin;  // logical (0,0) of the DC
  RECT clip;  // in buffer pixels
};

extern Win32Class win32Classes[kMaxWindowClasses];
extern Win32Window win32Windows[kMaxWindows];
extern Win32Dc win32Dcs[kMaxDcs];
extern Win32GdiObject win32GdiObjects[kMaxGdiObjects];

// ---- Display --------------------------------------------------------------------------------
// Starts the window system once when a display exists; harmless headless. Installs the signal
// handlers.
void WinsysInitVideo();

// ---- The window systems (platform/winsys/ defines these) ----------------------------------------
// Gives a new top-level record its driver and window (hidden).
void WinsysCreateWindow(Win32Window* window);
void WinsysDestroyWindow(Win32Window* window);
void WinsysShowWindow(Win32Window* window, bool show);
// Keeps the window above others or not, as WS_EX_TOPMOST now says.
void WinsysSetTopmost(Win32Window* window, bool topmost);
// Sets the window's title from the record's text.
void WinsysSyncTitle(Win32Window* window);
void WinsysRaiseWindow(Win32Window* window);
// The size of an existing window of another program (the preview host); false when there is none.
bool WinsysForeignWindowSize(unsigned long id, int* width, int* height);
// Draws an adopted foreign window's surface into that window and watches it for its destruction.
void WinsysAttachForeignWindow(Win32Window* window, unsigned long id);
// The session driver's calls (see WinsysDriver).
void WinsysWaitForEvents(DWORD milliseconds);
// Blocks until an X connection the process reads has input, a signal is caught, or `milliseconds`
// pass (INFINITE: no limit). Call it right after pumping events, so nothing waits in a queue.
void WinsysWaitOnConnections(DWORD milliseconds);
bool WinsysWindowUnderPointer(Win32Window** topLevel, POINT* surfacePoint);
// The SDL window that shows `topLevel` (the owner of SDL's message boxes); null when none does.
SDL_Window* WinsysSdlWindow(const Win32Window* topLevel);

// ---- Windows --------------------------------------------------------------------------------
Win32Window* Win32FindWindow(HWND window);
Win32Class* Win32FindClass(const char* name);
Win32Window* Win32TopLevelOf(Win32Window* window);
// Offset of the window's client area inside its top-level surface.
POINT Win32OffsetInTopLevel(Win32Window* window);
// The window's client rectangle in top-level surface pixels, clipped by every ancestor; empty when
// nothing of it can be seen.
RECT Win32ClipToWindow(Win32Window* window);
// True when the window and all its ancestors are visible.
bool Win32IsShown(Win32Window* window);
// Adopts an X11 window (the preview host) as a foreign top-level record; null when the handle is
// neither ours nor an existing X11 window. Headless it is adopted with the size of a preview pane.
Win32Window* Win32AdoptForeignWindow(HWND window);
// The deepest visible, enabled window under `point` (top-level surface pixels); `clientPoint` gets
// the point in its client coordinates.
HWND Win32WindowFromPoint(Win32Window* topLevel, POINT point, POINT* clientPoint);

// ---- Painting and surfaces --------------------------------------------------------------------
// Shows the top-level surface in its window now (scaled to fit for the full-screen window).
void WinsysPresentSurface(Win32Window* topLevel);
// Presents every dirty top-level surface.
void WinsysPresentDirtySurfaces();
// Marks the surface behind a window DC dirty after drawing through it; memory DCs are ignored.
void Win32MarkDcDrawn(HDC dc);
// The window (or its top-level ancestor) with a pending update region, parents first; null if none.
HWND Win32NextWindowToPaint();

// ---- GDI ------------------------------------------------------------------------------------
Win32Dc* Win32FindDc(HDC dc);
// Frees the DC a CS_OWNDC window kept for its life; called when the window's record goes.
void Win32FreeOwnDc(HWND window);
Win32GdiObject* Win32FindGdiObject(HGDIOBJ object);
// A new GDI object of `kind` (fields zeroed), or null when the table is full.
Win32GdiObject* Win32NewGdiObject(Win32GdiKind kind);
// Where drawing through `dc` lands; false when the DC is unknown.
bool Win32GetDrawTarget(HDC dc, Win32DrawTarget* target);
// COLORREF (0x00BBGGRR) to surface pixel (0x00RRGGBB) and back.
uint32_t Win32PixelFromColor(COLORREF color);
COLORREF Win32ColorFromPixel(uint32_t pixel);
// Fills a rectangle in DC logical coordinates, clipped; marks the surface drawn.
void Win32FillDcRect(HDC dc, const RECT& rect, uint32_t pixel);

// ---- Messages ---------------------------------------------------------------------------------
// Moves pending window-system events into the queue as messages and turns a caught signal into
// WM_QUIT.
void WinsysPumpEvents();
// Removes posted messages, timers and paint state of a window being destroyed.
void Win32ForgetWindowMessages(HWND window);
// The window that gets keys: the focus window, else the active top-level window.
HWND Win32KeyboardTarget();
// The window that SetCapture named, or null.
HWND Win32CaptureWindow();
// Clears capture, focus and activation state that names a destroyed window.
void Win32ForgetWindowInput(HWND window);
// Makes `topLevel` the active window (WM_ACTIVATEAPP when the process was inactive, WM_ACTIVATE).
void Win32Activate(HWND topLevel);
// The process lost activation to another program (WM_ACTIVATE WA_INACTIVE, WM_ACTIVATEAPP 0).
void Win32DeactivateApp();
// Runs the destruction cascade for a window we did not create (the preview host went away).
void Win32DestroyForeignWindow(Win32Window* window);

// ---- Timers (between the core files) ----------------------------------------------------------
// Takes the first due timer for `window` (null: any) as a WM_TIMER message; reschedules it when
// `remove` is set.
bool Win32TakeDueTimer(HWND window, DWORD now, MSG* msg, bool remove);
// Milliseconds until the next timer is due, at most `limit`.
DWORD Win32TimeToNextTimer(DWORD now, DWORD limit);
void Win32KillWindowTimers(HWND window);

// ---- Windows (cont.) ---------------------------------------------------------------------------
// True for a WS_POPUP | WS_EX_TOPMOST top-level window: the saver's full-screen window.
bool Win32IsFullScreenWindow(const Win32Window* window);
// The pixel size a full-screen window really has: VESPERGLEN_SIZE, else what its window system
// shows it at; false when neither is known (headless), where its own rectangle holds.
bool WinsysFullScreenClientSize(Win32Window* window, int* width, int* height);

// ---- Signals (the Linux process's, platform/linux/signals.cpp) ----------------------------------
void LinuxInstallSignalHandlers();
// True once per caught SIGINT/SIGTERM.
bool LinuxTakeSignal();
// True when a caught signal waits to be taken.
bool LinuxSignalPending();
// Readable once a signal was caught and not yet taken; -1 before the handlers are installed.
int LinuxSignalFd();

// ---- Files -----------------------------------------------------------------------------------
// Decodes a Windows BMP file (8-bit palettised, 24 or 32 bits, bottom-up or top-down) into a new
// bitmap object; null when the file is missing, malformed or too large.
HBITMAP Win32LoadBitmapFile(const char* path);
