// Existing X11 windows we draw into: the preview host named by `/p N` and the window a Linux
// screen-saver daemon hands over (XSCREENSAVER_WINDOW, -window-id N, -root). They are drawn into
// with Xlib on a connection of our own, so SDL never takes over a window that belongs to another
// program. Xlib and its shared-memory extension are loaded at run time through SDL, which already
// depends on them, so the build needs nothing more.
//
// A present costs no round trip: window sizes follow ConfigureNotify, pictures go through MIT-SHM
// when the server offers it (plain XPutImage otherwise), and the black bars are drawn only after
// the window was exposed or resized. Nothing is shown while the window is unmapped or fully
// covered (MapNotify, UnmapNotify, VisibilityNotify) or the display is powered down (the DPMS
// extension, asked at most once a second).
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/winsys/winsys.h"
#include "platform/winsys/frame_pixels.h"
#include "hints.h"
#include "platform/winsys/x11/x11_xlib.h"

namespace {

constexpr int kMaxHostWindows = 8;
constexpr int kMaxSharedFrames = 4;
constexpr int kCompletionWaitMs = 100;
constexpr DWORD kDpmsCheckMs = 1000;

struct DisplayPower {
  bool known;
  bool asleep;
  DWORD askedAt;
};

// One window we draw into, with the image that carries its pictures.
struct HostWindow {
  unsigned long id;  // 0: free slot
  int width, height;
  int depth;
  Visual* visual;
  PixelLayout layout;
  bool barsDirty;
  bool drawable;  // a visual we can convert to
  GC gc;
  XImage* image;  // the fit rectangle's size
  XShmSegmentInfo segment;
  bool shared;
  char* plainPixels;  // the image's memory when it is not shared
  bool awaitingCompletion;  // the server may still be reading the shared image
  bool viewable;  // mapped, its ancestors too
  int visibility;  // VisibilityUnobscured, VisibilityPartiallyObscured or VisibilityFullyObscured
};

// A window of ours that draws into an X window (the driver's record behind its driverData).
struct X11WindowData {
  Win32Window* owner;  // null: a free slot
  unsigned long id;  // 0 once the X window is gone: nothing may draw into it any more
};

HostWindow hosts[kMaxHostWindows];
X11WindowData x11Windows[kMaxWindows];
DisplayPower displayPower;

// Back buffers the device draws straight into memory the server reads: presenting one copies
// nothing on our side.
struct SharedFrame {
  XImage* image;  // null: a free slot; its data are the frame's pixels
  XShmSegmentInfo segment;
};
SharedFrame sharedFrames[kMaxSharedFrames];

HostWindow* FindHost(unsigned long id) {
  for (HostWindow& host : hosts) {
    if (host.id == id && id != 0) return &host;
  }
  return nullptr;
}

X11WindowData* DataOf(const Win32Window* window) {
  if (window == nullptr || window->driver != WinsysFilled(&winsysX11HostDriver)) return nullptr;
  return static_cast<X11WindowData*>(window->driverData);
}

unsigned long XWindowOf(const Win32Window* window) {
  const X11WindowData* data = DataOf(window);
  return data != nullptr ? data->id : 0;
}

// Gives `window` a record of this driver that draws into X window `id`; false when the table is full.
bool Attach(Win32Window* window, unsigned long id) {
  for (X11WindowData& data : x11Windows) {
    if (data.owner != nullptr) continue;
    data = X11WindowData{window, id};
    window->driverData = &data;
    return true;
  }
  return false;
}

// The image's memory is ours (shared segment or malloc), not Xlib's, and so is the segment record.
void DestroyImageShell(XImage* image) {
  image->data = nullptr;
  image->obdata = nullptr;
  XDestroyImage(image);
}

// A shared-memory segment of `bytes` attached to the server. Marked for removal at once, so it goes
// away with the last detach even if we crash. A server that refuses (a remote one) is asked no more.
bool AttachSegment(XShmSegmentInfo* segment, size_t bytes) {
  *segment = XShmSegmentInfo{};
  segment->shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (segment->shmid < 0) return false;
  segment->shmaddr = static_cast<char*>(shmat(segment->shmid, nullptr, 0));
  segment->readOnly = False;
  bool attached = false;
  if (segment->shmaddr != reinterpret_cast<char*>(-1)) {
    TrapErrors trap;
    attached = xlib.shmAttach(xlib.display, segment) != 0;
    xlib.sync(xlib.display, False);  // once per segment: a remote server refuses only here
    attached = attached && !xError;
  }
  shmctl(segment->shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (segment->shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment->shmaddr);
    *segment = XShmSegmentInfo{};
    xlib.sharedMemory = false;
  }
  return attached;
}

void DetachSegment(XShmSegmentInfo* segment) {
  {
    TrapErrors trap;
    xlib.shmDetach(xlib.display, segment);
    xlib.flush(xlib.display);
  }
  shmdt(segment->shmaddr);
  *segment = XShmSegmentInfo{};
}

void DropImage(HostWindow* host) {
  if (host->image == nullptr) return;
  if (host->shared) DetachSegment(&host->segment);
  DestroyImageShell(host->image);
  std::free(host->plainPixels);
  host->plainPixels = nullptr;
  host->image = nullptr;
  host->segment = XShmSegmentInfo{};
  host->shared = false;
  host->awaitingCompletion = false;
}

void ForgetHost(HostWindow* host) {
  DropImage(host);
  if (host->gc != nullptr) xlib.freeGC(xlib.display, host->gc);
  *host = HostWindow{};
}

void SayOnce(const char* format, int value) {
  static bool told = false;
  if (told) return;
  told = true;
  std::fprintf(stderr, format, value);
}

// The one round trip per window: its size, depth and visual, when it is first drawn into.
HostWindow* AdoptHost(unsigned long id) {
  if (!OpenXlib() || id == 0) return nullptr;
  if (HostWindow* known = FindHost(id)) return known;
  HostWindow* slot = nullptr;
  for (HostWindow& host : hosts) {
    if (host.id == 0 && slot == nullptr) slot = &host;
  }
  if (slot == nullptr) return nullptr;
  XWindowAttributes attributes;
  Status status;
  {
    TrapErrors trap;
    status = xlib.getWindowAttributes(xlib.display, Window(id), &attributes);
    xlib.selectInput(xlib.display, Window(id), StructureNotifyMask | ExposureMask | VisibilityChangeMask);
    xlib.sync(xlib.display, False);
    if (status == 0 || xError) return nullptr;
  }
  *slot = HostWindow{};
  slot->id = id;
  slot->width = attributes.width;
  slot->height = attributes.height;
  slot->depth = attributes.depth;
  slot->visual = attributes.visual;
  slot->barsDirty = true;
  // Seen until the server says otherwise: selecting visibility events reports no current state.
  slot->viewable = attributes.map_state == IsViewable;
  slot->visibility = VisibilityUnobscured;
  slot->drawable = attributes.visual != nullptr && attributes.visual->c_class == TrueColor &&
                   PixelLayoutFromMasks(attributes.visual->red_mask, attributes.visual->green_mask,
                                        attributes.visual->blue_mask, &slot->layout);
  if (!slot->drawable) {
    SayOnce("The X window's visual (depth %d) is not true colour; the saver cannot draw into it.\n",
            attributes.depth);
  }
  slot->gc = xlib.createGC(xlib.display, Window(id), 0, nullptr);
  return slot;
}

// An image of the window's visual over a new shared segment attached to the server; null if the
// server takes none.
XImage* CreateSegmentImage(const HostWindow* host, int width, int height, XShmSegmentInfo* segment) {
  XImage* image = xlib.shmCreateImage(xlib.display, host->visual, unsigned(host->depth), ZPixmap, nullptr,
                                      segment, unsigned(width), unsigned(height));
  if (image == nullptr) return nullptr;
  if (!AttachSegment(segment, size_t(image->bytes_per_line) * size_t(height))) {
    DestroyImageShell(image);
    return nullptr;
  }
  image->data = segment->shmaddr;
  return image;
}

XImage* CreateSharedImage(HostWindow* host, int width, int height) {
  XImage* image = CreateSegmentImage(host, width, height, &host->segment);
  host->shared = image != nullptr;
  return image;
}

XImage* CreatePlainImage(HostWindow* host, int width, int height) {
  XImage* image = xlib.createImage(xlib.display, host->visual, unsigned(host->depth), ZPixmap, 0, nullptr,
                                   unsigned(width), unsigned(height), 32, 0);
  if (image == nullptr) return nullptr;
  host->plainPixels = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(height)));
  image->data = host->plainPixels;
  if (image->data == nullptr) {
    DestroyImageShell(image);
    return nullptr;
  }
  return image;
}

bool EnsureImage(HostWindow* host, int width, int height) {
  if (host->image != nullptr && host->image->width == width && host->image->height == height) return true;
  DropImage(host);
  if (xlib.sharedMemory) host->image = CreateSharedImage(host, width, height);
  if (host->image == nullptr) host->image = CreatePlainImage(host, width, height);
  if (host->image == nullptr) return false;
  if (host->image->bits_per_pixel != 16 && host->image->bits_per_pixel != 32) {
    SayOnce("The X window's pixels are %d bits; the saver draws only into 16- and 32-bit pixels.\n",
            host->image->bits_per_pixel);
    DropImage(host);
    host->drawable = false;
    return false;
  }
  host->image->byte_order = LSBFirst;  // we write host order; Xlib swaps for a server that differs
  return true;
}

void HandleEvent(const XEvent& event) {
  if (event.type == xlib.completionEvent && xlib.sharedMemory) {
    const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
    if (HostWindow* host = FindHost(done.drawable)) host->awaitingCompletion = false;
    return;
  }
  switch (event.type) {
    case ConfigureNotify:
      if (HostWindow* host = FindHost(event.xconfigure.window)) {
        host->barsDirty = host->barsDirty || host->width != event.xconfigure.width ||
                          host->height != event.xconfigure.height;
        host->width = event.xconfigure.width;
        host->height = event.xconfigure.height;
      }
      break;
    case Expose:
      if (HostWindow* host = FindHost(event.xexpose.window)) host->barsDirty = true;
      break;
    case MapNotify:
      if (HostWindow* host = FindHost(event.xmap.window)) host->viewable = true;
      break;
    case UnmapNotify:
      if (HostWindow* host = FindHost(event.xunmap.window)) host->viewable = false;
      break;
    case VisibilityNotify:
      // Also comes when the window becomes viewable as an ancestor is mapped.
      if (HostWindow* host = FindHost(event.xvisibility.window)) {
        host->viewable = true;
        host->visibility = event.xvisibility.state;
      }
      break;
    case DestroyNotify:
      if (HostWindow* host = FindHost(event.xdestroywindow.window)) ForgetHost(host);
      WinsysX11WindowGone(event.xdestroywindow.window);
      break;
    default: break;
  }
}

void DrainEvents() {
  TrapErrors trap;
  while (xlib.pending(xlib.display) > 0) {
    XEvent event;
    xlib.nextEvent(xlib.display, &event);
    HandleEvent(event);
  }
}

// The shared image must not be written while the server still reads the last picture from it.
// The wait sleeps until the server sends something (most likely the completion) rather than
// waking every millisecond to look.
void AwaitCompletion(unsigned long id) {
  const DWORD start = GetTickCount();
  HostWindow* host = FindHost(id);
  while (host != nullptr && host->awaitingCompletion) {
    DrainEvents();
    host = FindHost(id);
    const DWORD waited = GetTickCount() - start;
    if (host == nullptr || !host->awaitingCompletion || waited >= DWORD(kCompletionWaitMs)) break;
    pollfd descriptor = {WinsysX11ConnectionFd(), POLLIN, 0};
    poll(&descriptor, 1, kCompletionWaitMs - int(waited));
  }
  if (host != nullptr) host->awaitingCompletion = false;
}

void DrawBars(HostWindow* host, const WinsysRect& fit) {
  host->barsDirty = false;
  if (fit.width == host->width && fit.height == host->height) return;
  xlib.setForeground(xlib.display, host->gc, 0);  // black in every true-colour visual
  Window window = Window(host->id);
  int right = fit.x + fit.width, bottom = fit.y + fit.height;
  if (fit.y > 0) xlib.fillRectangle(xlib.display, window, host->gc, 0, 0, unsigned(host->width), unsigned(fit.y));
  if (bottom < host->height) {
    xlib.fillRectangle(xlib.display, window, host->gc, 0, bottom, unsigned(host->width), unsigned(host->height - bottom));
  }
  if (fit.x > 0) xlib.fillRectangle(xlib.display, window, host->gc, 0, fit.y, unsigned(fit.x), unsigned(fit.height));
  if (right < host->width) {
    xlib.fillRectangle(xlib.display, window, host->gc, right, fit.y, unsigned(host->width - right),
                       unsigned(fit.height));
  }
}

void FillImage(HostWindow* host, const uint32_t* pixels, int width, int height, int pitchBytes) {
  XImage* image = host->image;
  PixelImage out{reinterpret_cast<uint8_t*>(image->data), image->width, image->height, image->bytes_per_line,
                 image->bits_per_pixel / 8};
  PixelImage in{reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(pixels)), width, height, pitchBytes, 4};
  ConvertScaled(in, out, host->layout);
}

SharedFrame* SharedFrameOf(const uint32_t* pixels) {
  for (SharedFrame& frame : sharedFrames) {
    if (frame.image != nullptr && frame.image->data == reinterpret_cast<const char*>(pixels)) return &frame;
  }
  return nullptr;
}

// A 24-bit true-colour visual in 32-bit pixels takes the frame's own pixels, its top byte unused.
bool TakesFramePixels(const HostWindow* host) { return host->depth == 24 && host->layout.plain; }

// The frame itself as the image to put, when it is a shared frame the server can show as it is.
XImage* SharedFrameImage(const HostWindow* host, const uint32_t* pixels, const WinsysRect& fit, int pitchBytes) {
  SharedFrame* frame = SharedFrameOf(pixels);
  if (frame == nullptr || !TakesFramePixels(host)) return nullptr;
  XImage* image = frame->image;
  bool asItIs = image->width == fit.width && image->height == fit.height && image->bytes_per_line == pitchBytes;
  return asItIs ? image : nullptr;
}

// "decimal or 0x hex", nothing else after the number.
unsigned long RootWindowId() {
  if (!OpenXlib()) return 0;
  return RootWindow(xlib.display, DefaultScreen(xlib.display));
}

bool X11WindowSize(unsigned long id, int* width, int* height) {
  HostWindow* host = AdoptHost(id);
  if (host == nullptr) return false;
  *width = host->width;
  *height = host->height;
  return true;
}

}  // namespace

unsigned long WinsysX11WindowVisual(unsigned long id) {
  if (!OpenXlib() || id == 0) return 0;
  XWindowAttributes attributes;
  TrapErrors trap;
  if (xlib.getWindowAttributes(xlib.display, Window(id), &attributes) == 0 || xError || !attributes.visual) return 0;
  return attributes.visual->visualid;
}

unsigned long WinsysSaverHostWindowId() {
  // The daemon's window stands in for the root window (it covers it), as for every hack.
  unsigned long id = HintWindowId(kHintWindowId);
  if (id == 0) id = HintWindowId("XSCREENSAVER_WINDOW");
  if (id == 0 && (HintFlag(kHintRoot) || HintFlag(kHintBackground))) id = RootWindowId();
  return id;
}

bool WinsysX11HostSession() {
  const unsigned long id = WinsysSaverHostWindowId();
  int width = 0, height = 0;
  return id != 0 && X11WindowSize(id, &width, &height);
}

int WinsysX11RefreshRate() {
  static const int rate = X11RefreshRate();
  return rate;
}

int WinsysX11ConnectionFd() { return xlib.display != nullptr ? ConnectionNumber(xlib.display) : -1; }

namespace {

// Puts `count` rectangles of `image` (all of it when count < 0) at their place in the fit.
void PutRects(const HostWindow* host, XImage* image, bool shared, const WinsysRect& fit, const RECT* rects, int count) {
  const RECT whole{0, 0, fit.width, fit.height};
  if (count < 0) {
    rects = &whole;
    count = 1;
  }
  Window window = Window(host->id);
  for (int i = 0; i < count; ++i) {
    const RECT& r = rects[i];
    const unsigned w = unsigned(r.right - r.left), h = unsigned(r.bottom - r.top);
    if (shared) {
      // One completion for the last put tells that the server is done with the image.
      xlib.shmPutImage(xlib.display, window, host->gc, image, int(r.left), int(r.top), fit.x + int(r.left),
                       fit.y + int(r.top), w, h, i + 1 == count ? True : False);
    } else {
      xlib.putImage(xlib.display, window, host->gc, image, int(r.left), int(r.top), fit.x + int(r.left),
                    fit.y + int(r.top), w, h);
    }
  }
}

// `changedCount` rectangles of the frame changed since the window showed the last (-1: all).
void X11Present(unsigned long id, const uint32_t* pixels, int width, int height, int pitchBytes,
                const RECT* changed = nullptr, int changedCount = -1) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  AwaitCompletion(id);
  HostWindow* host = AdoptHost(id);
  if (host == nullptr || !host->drawable || host->width <= 0 || host->height <= 0) return;
  WinsysRect fit = WinsysFitInside(host->width, host->height, width, height);
  if (fit.width <= 0 || fit.height <= 0) return;
  XImage* image = SharedFrameImage(host, pixels, fit, pitchBytes);
  const bool direct = image != nullptr;
  if (!direct) {
    if (!EnsureImage(host, fit.width, fit.height)) return;
    FillImage(host, pixels, width, height, pitchBytes);
    image = host->image;
  }
  TrapErrors trap;
  // Bars drawn again (a resize, an exposure) or a frame scaled to the window: all of it is put.
  if (host->barsDirty || fit.width != width || fit.height != height) changedCount = -1;
  if (host->barsDirty) DrawBars(host, fit);
  if (changedCount == 0) return;
  const bool shared = direct || host->shared;
  PutRects(host, image, shared, fit, changed, changedCount);
  if (shared) host->awaitingCompletion = true;
  xlib.flush(xlib.display);
  // The next frame is drawn into these very pixels.
  if (direct) AwaitCompletion(id);
}

uint32_t* X11AllocateSharedFrame(unsigned long id, int width, int height) {
  HostWindow* host = AdoptHost(id);
  if (host == nullptr || !xlib.sharedMemory || !host->drawable || !TakesFramePixels(host)) return nullptr;
  SharedFrame* slot = nullptr;
  for (SharedFrame& frame : sharedFrames) {
    if (frame.image == nullptr && slot == nullptr) slot = &frame;
  }
  if (slot == nullptr) return nullptr;
  XImage* image = CreateSegmentImage(host, width, height, &slot->segment);
  if (image == nullptr) return nullptr;
  // Drawn into as the device's rows of 32-bit pixels, so it must be laid out as those.
  if (image->bits_per_pixel != 32 || image->bytes_per_line != width * 4) {
    DetachSegment(&slot->segment);
    DestroyImageShell(image);
    return nullptr;
  }
  image->byte_order = LSBFirst;
  slot->image = image;
  return reinterpret_cast<uint32_t*>(image->data);
}

void X11FreeSharedFrame(uint32_t* pixels) {
  SharedFrame* frame = SharedFrameOf(pixels);
  if (frame == nullptr) return;
  DetachSegment(&frame->segment);
  DestroyImageShell(frame->image);
  *frame = SharedFrame{};
}

void X11PumpEvents() {
  if (xlib.display != nullptr) DrainEvents();
}

// The saver's full-screen window draws into the daemon's window when one is named and exists.
bool X11Create(Win32Window* window) {
  unsigned long host = Win32IsFullScreenWindow(window) ? WinsysSaverHostWindowId() : 0;
  if (host == 0) return false;
  int width, height;
  if (X11WindowSize(host, &width, &height)) return Attach(window, host);
  std::fprintf(stderr, "No X11 window 0x%lx to draw into; using a window of our own.\n", host);
  return false;
}

void X11Destroy(Win32Window* window) {
  X11WindowData* data = DataOf(window);
  if (data == nullptr) return;
  *data = X11WindowData{};
  window->driverData = nullptr;
}

void X11Nothing(Win32Window*) {}
void X11NothingBool(Win32Window*, bool) {}

void X11PresentSurface(Win32Window* window) {
  // The last presented frame stands until the next one; GDI drawing does not cover it.
  if (window->showsFrames || XWindowOf(window) == 0) return;
  X11Present(XWindowOf(window), window->surface, window->surfaceWidth, window->surfaceHeight,
             window->surfaceWidth * 4);
}

void X11ShowChangedFrame(Win32Window* window, const uint32_t* pixels, int width, int height, int pitchBytes,
                         bool waitForRetrace, const RECT* changed, int changedCount) {
  if (XWindowOf(window) == 0) return;
  window->showsFrames = true;
  X11Present(XWindowOf(window), pixels, width, height, pitchBytes, changed, changedCount);
  if (waitForRetrace) WinsysPaceToRefreshRate();
}

void X11ShowFrame(Win32Window* window, const uint32_t* pixels, int width, int height, int pitchBytes,
                  bool waitForRetrace) {
  X11ShowChangedFrame(window, pixels, width, height, pitchBytes, waitForRetrace, nullptr, -1);
}

bool X11OutputSize(Win32Window* window, int* width, int* height) {
  return XWindowOf(window) != 0 && X11WindowSize(XWindowOf(window), width, height);
}

uint32_t* X11AllocateWindowFrame(Win32Window* window, int width, int height) {
  return XWindowOf(window) != 0 ? X11AllocateSharedFrame(XWindowOf(window), width, height) : nullptr;
}

// The X window it drew into was destroyed: nothing it presents shows, and its close is posted.
bool XWindowGone(const Win32Window* window) {
  const X11WindowData* data = DataOf(window);
  return data != nullptr && data->id == 0;
}

bool X11FrameSeen(Win32Window* window) {
  if (XWindowGone(window)) return false;
  if (xlib.display == nullptr || XWindowOf(window) == 0) return true;
  // The window's destruction may be among the events.
  DrainEvents();
  if (XWindowGone(window)) return false;
  const HostWindow* host = FindHost(XWindowOf(window));
  if (host == nullptr) return true;
  return host->viewable && host->visibility != VisibilityFullyObscured && !WinsysDisplayAsleep();
}

// Mapping, uncovering and the window's destruction are events on our connection; a display that
// wakes up sends none, which the caller's timer covers. A caught signal ends the wait as well.
void X11WaitUnseen(Win32Window* window, DWORD milliseconds) {
  if (xlib.display == nullptr || X11FrameSeen(window) || XWindowGone(window)) return;
  pollfd descriptor = {ConnectionNumber(xlib.display), POLLIN, 0};
  poll(&descriptor, 1, int(milliseconds));
}

// The session of a hack drawing into the daemon's window: the daemon takes the input and shows
// the pointer; the screen is the root window.
void X11WaitForEvents(DWORD milliseconds) { WinsysWaitOnConnections(milliseconds); }
bool X11PointerWindow(Win32Window**, POINT*) { return false; }
bool X11ScreenSize(int* width, int* height) { return X11WindowSize(RootWindowId(), width, height); }
void X11ShowCursor(bool) {}

}  // namespace

// The host window itself, on our own connection, for a device that draws with OpenGL.
bool X11NativeWindow(Win32Window* window, WinsysNativeWindow* native) {
  HostWindow* host = AdoptHost(XWindowOf(window));
  if (host == nullptr) return false;
  native->x11Display = xlib.display;
  native->x11Window = host->id;
  native->x11Visual = host->visual != nullptr ? host->visual->visualid : 0;
  return true;
}

const WinsysDriver winsysX11HostDriver = {
    "x11",
    X11Create,
    X11Destroy,
    X11NothingBool,
    X11NothingBool,
    X11Nothing,
    X11Nothing,
    X11PresentSurface,
    X11ShowFrame,
    X11OutputSize,
    X11AllocateWindowFrame,
    X11FreeSharedFrame,
    nullptr,
    X11PumpEvents,
    X11WaitForEvents,
    X11PointerWindow,
    X11ScreenSize,
    X11ShowCursor,
    false,
    X11NativeWindow,
    X11FrameSeen,
    X11WaitUnseen,    nullptr,
    nullptr,
    nullptr,
    X11ShowChangedFrame,
};

bool WinsysForeignWindowSize(unsigned long id, int* width, int* height) { return X11WindowSize(id, width, height); }

void WinsysAttachForeignWindow(Win32Window* window, unsigned long id) {
  AdoptHost(id);
  if (Attach(window, id)) window->driver = WinsysFilled(&winsysX11HostDriver);
}

unsigned long WinsysX11WindowOf(const Win32Window* window) {
  const X11WindowData* data = DataOf(window);
  return data != nullptr ? data->id : 0;
}

void WinsysX11WindowGone(unsigned long id) {
  if (id == 0) return;
  for (X11WindowData& data : x11Windows) {
    if (data.owner == nullptr || data.id != id) continue;
    data.id = 0;
    if (data.owner->foreign) {
      Win32DestroyForeignWindow(data.owner);
      continue;
    }
    // The saver's own window drew into it: it closes, as when its window is closed.
    PostMessageA(data.owner->handle, WM_CLOSE, 0, 0);
  }
}

bool WinsysDisplayAsleep() {
  if (!OpenXlib() || !xlib.dpms) return false;
  const DWORD now = GetTickCount();
  if (displayPower.known && now - displayPower.askedAt < kDpmsCheckMs) return displayPower.asleep;
  unsigned short level = kDpmsModeOn;
  unsigned char enabled = 0;
  TrapErrors trap;
  displayPower.asleep = xlib.dpmsCapable(xlib.display) && xlib.dpmsInfo(xlib.display, &level, &enabled) &&
                        enabled && level != kDpmsModeOn;
  displayPower.known = true;
  displayPower.askedAt = now;
  return displayPower.asleep;
}
