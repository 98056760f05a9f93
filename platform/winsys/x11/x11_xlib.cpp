// The Xlib table: libX11's and libXext's calls (MIT-SHM, DPMS) loaded through SDL, and the
// connection of our own the X11 host draws on.
#include "platform/winsys/x11/x11_xlib.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "hints.h"
#include "platform/winsys/winsys.h"

Xlib xlib;
bool xError = false;

int X11RecordError(Display*, XErrorEvent*) {
  xError = true;
  return 0;
}

namespace {

template <typename F>
bool Load(void* library, F* function, const char* name) {
  *function = reinterpret_cast<F>(SDL_LoadFunction(library, name));
  return *function != nullptr;
}

bool LoadSharedMemory() {
  xlib.extensions = SDL_LoadObject("libXext.so.6");
  void* e = xlib.extensions;
  if (e == nullptr) return false;
  bool loaded = Load(e, &xlib.shmQueryExtension, "XShmQueryExtension") &&
                Load(e, &xlib.shmGetEventBase, "XShmGetEventBase") &&
                Load(e, &xlib.shmCreateImage, "XShmCreateImage") && Load(e, &xlib.shmAttach, "XShmAttach") &&
                Load(e, &xlib.shmDetach, "XShmDetach") && Load(e, &xlib.shmPutImage, "XShmPutImage");
  if (!loaded || !xlib.shmQueryExtension(xlib.display)) return false;
  xlib.completionEvent = xlib.shmGetEventBase(xlib.display) + ShmCompletion;
  return !HintFlag("VESPERGLEN_NO_SHM");
}

bool LoadDpms() {
  if (xlib.extensions == nullptr) xlib.extensions = SDL_LoadObject("libXext.so.6");
  void* e = xlib.extensions;
  if (e == nullptr) return false;
  int eventBase = 0, errorBase = 0;
  return Load(e, &xlib.dpmsQueryExtension, "DPMSQueryExtension") && Load(e, &xlib.dpmsCapable, "DPMSCapable") &&
         Load(e, &xlib.dpmsInfo, "DPMSInfo") && xlib.dpmsQueryExtension(xlib.display, &eventBase, &errorBase);
}

}  // namespace

bool OpenXlib() {
  if (xlib.tried) return xlib.display != nullptr;
  xlib.tried = true;
  if (std::strcmp(WinsysSdlVideoDriver(), "x11") != 0) return false;
  xlib.library = SDL_LoadObject("libX11.so.6");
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
  if (loaded) xlib.display = xlib.openDisplay(nullptr);
  if (xlib.display != nullptr) xlib.sharedMemory = LoadSharedMemory();
  if (xlib.display != nullptr) xlib.dpms = LoadDpms();
  return xlib.display != nullptr;
}
