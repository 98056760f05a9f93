// The Xlib table: libX11's, libXext's (MIT-SHM, DPMS) and libXrandr's calls, and the connection of
// our own the X11 host draws on.
#include "platform/winsys/x11/x11_xlib.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "hints.h"
#include "platform/winsys/winsys.h"

// Loads libX11, libXext and libXrandr at run time into the shared xlib table and opens a display
// connection of its own. OpenXlib runs once, guarded by tried. MIT-SHM and DPMS are probed only
// after the display opens, because their queries need it, and both use the one libXext handle.
// X11RefreshRate opens the connection if needed and loads libXrandr on first use. X11RecordError
// only sets xError, for TrapErrors to install around calls that may fail.
Xlib xlib;
bool xError = false;

// Returning 0 lets Xlib carry on instead of ending the process.
int X11RecordError(Display*, XErrorEvent*) {
  xError = true;
  return 0;
}

namespace {

void* Open(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

// The display SDL would show on unless told otherwise.
bool XDisplayWanted() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const char* display = std::getenv("DISPLAY");
  // An unset or empty driver counts as x11; any other driver, such as wayland, means no X display
  // is wanted.
  const bool sdlOnX11 = driver == nullptr || driver[0] == '\0' || std::strcmp(driver, "x11") == 0;
  return sdlOnX11 && display != nullptr && display[0] != '\0';
}

template <typename F>
bool Load(void* library, F* function, const char* name) {
  *function = reinterpret_cast<F>(dlsym(library, name));
  return *function != nullptr;
}

bool LoadSharedMemory() {
  xlib.extensions = Open("libXext.so.6");
  void* e = xlib.extensions;
  if (e == nullptr) return false;
  // The && chain stops at the first missing symbol, leaving later pointers null, since xlib is a
  // zero-initialised global.
  bool loaded = Load(e, &xlib.shmQueryExtension, "XShmQueryExtension") &&
                Load(e, &xlib.shmGetEventBase, "XShmGetEventBase") &&
                Load(e, &xlib.shmCreateImage, "XShmCreateImage") && Load(e, &xlib.shmAttach, "XShmAttach") &&
                Load(e, &xlib.shmDetach, "XShmDetach") && Load(e, &xlib.shmPutImage, "XShmPutImage");
  if (!loaded || !xlib.shmQueryExtension(xlib.display)) return false;
  // The extension's event base plus the ShmCompletion offset gives the event number of completions
  // on this connection.
  xlib.completionEvent = xlib.shmGetEventBase(xlib.display) + ShmCompletion;
  // The hint turns shared memory off only after probing, so completionEvent is still set.
  return !HintFlag("VESPERGLEN_NO_SHM");
}

bool LoadDpms() {
  // LoadSharedMemory may already hold the handle; reopen only when it is absent.
  if (xlib.extensions == nullptr) xlib.extensions = Open("libXext.so.6");
  void* e = xlib.extensions;
  if (e == nullptr) return false;
  int eventBase = 0, errorBase = 0;
  return Load(e, &xlib.dpmsQueryExtension, "DPMSQueryExtension") && Load(e, &xlib.dpmsCapable, "DPMSCapable") &&
         Load(e, &xlib.dpmsInfo, "DPMSInfo") && xlib.dpmsQueryExtension(xlib.display, &eventBase, &errorBase);
}

}  // namespace

bool OpenXlib() {
  // Later calls return the first outcome; a failed attempt is never retried.
  if (xlib.tried) return xlib.display != nullptr;
  xlib.tried = true;
  if (!XDisplayWanted()) return false;
  xlib.library = Open("libX11.so.6");
  void* l = xlib.library;
  if (l == nullptr) return false;
  bool loaded = Load(l, &xlib.openDisplay, "XOpenDisplay") &&
                Load(l, &xlib.getWindowAttributes, "XGetWindowAttributes") &&
                Load(l, &xlib.setErrorHandler, "XSetErrorHandler") && Load(l, &xlib.sync, "XSync") &&
                Load(l, &xlib.selectInput, "XSelectInput") && Load(l, &xlib.pending, "XPending") &&
                Load(l, &xlib.nextEvent, "XNextEvent") && Load(l, &xlib.createGC, "XCreateGC") &&
                Load(l, &xlib.freeGC, "XFreeGC") && Load(l, &xlib.putImage, "XPutImage") &&
                Load(l, &xlib.flush, "XFlush") && Load(l, &xlib.createImage, "XCreateImage") &&
                Load(l, &xlib.fillRectangle, "XFillRectangle") && Load(l, &xlib.setForeground, "XSetForeground");
  // With any symbol missing the display stays null, so neither extension is probed.
  if (loaded) xlib.display = xlib.openDisplay(nullptr);
  if (xlib.display != nullptr) xlib.sharedMemory = LoadSharedMemory();
  if (xlib.display != nullptr) xlib.dpms = LoadDpms();
  return xlib.display != nullptr;
}

int X11RefreshRate() {
  if (!OpenXlib()) return 0;
  if (xlib.randr == nullptr) {
    xlib.randr = Open("libXrandr.so.2");
    void* r = xlib.randr;
    if (r == nullptr || !Load(r, &xlib.getScreenInfo, "XRRGetScreenInfo") ||
        !Load(r, &xlib.configCurrentRate, "XRRConfigCurrentRate") ||
        !Load(r, &xlib.freeScreenConfigInfo, "XRRFreeScreenConfigInfo")) {
      // Nulling getScreenInfo marks RandR unusable. When the library opened, randr stays non-null,
      // so loading is not retried; when it did not open, every call tries again.
      xlib.getScreenInfo = nullptr;
    }
  }
  if (xlib.getScreenInfo == nullptr) return 0;
  XRRScreenConfiguration* config = xlib.getScreenInfo(xlib.display, DefaultRootWindow(xlib.display));
  if (config == nullptr) return 0;
  const int rate = xlib.configCurrentRate(config);
  xlib.freeScreenConfigInfo(config);
  return rate;
}
