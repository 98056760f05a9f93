// Platform-internal, between the X11 host's files: libX11, libXext and libXrandr, loaded at run
// time (SDL depends on them already), on a connection of our own. SDL's video is not needed: a
// hack drawing into an X window runs without it.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

// The DPMS calls of libXext as <X11/extensions/dpms.h> declares them; its BOOL (a byte) clashes
// with the Win32 one, so the header is not included.
using DpmsQueryExtensionCall = Bool (*)(Display*, int* eventBase, int* errorBase);
using DpmsCapableCall = Bool (*)(Display*);
using DpmsInfoCall = Status (*)(Display*, unsigned short* powerLevel, unsigned char* enabled);
constexpr unsigned short kDpmsModeOn = 0;

struct Xlib {
  bool tried;
  void* library;
  void* extensions;
  Display* display;  // our own connection, so host events never mix with SDL's
  decltype(&XOpenDisplay) openDisplay;
  decltype(&XGetWindowAttributes) getWindowAttributes;
  decltype(&XSetErrorHandler) setErrorHandler;
  decltype(&XSync) sync;
  decltype(&XSelectInput) selectInput;
  decltype(&XPending) pending;
  decltype(&XNextEvent) nextEvent;
  decltype(&XCreateGC) createGC;
  decltype(&XFreeGC) freeGC;
  decltype(&XPutImage) putImage;
  decltype(&XFlush) flush;
  decltype(&XCreateImage) createImage;
  decltype(&XFillRectangle) fillRectangle;
  decltype(&XSetForeground) setForeground;
  decltype(&XShmQueryExtension) shmQueryExtension;
  decltype(&XShmGetEventBase) shmGetEventBase;
  decltype(&XShmCreateImage) shmCreateImage;
  decltype(&XShmAttach) shmAttach;
  decltype(&XShmDetach) shmDetach;
  decltype(&XShmPutImage) shmPutImage;
  bool sharedMemory;  // the server offers MIT-SHM and we could load it
  int completionEvent;
  DpmsQueryExtensionCall dpmsQueryExtension;
  DpmsCapableCall dpmsCapable;
  DpmsInfoCall dpmsInfo;
  bool dpms;  // the server has the DPMS extension and we could load it
  void* randr;
  decltype(&XRRGetScreenInfo) getScreenInfo;
  decltype(&XRRConfigCurrentRate) configCurrentRate;
  decltype(&XRRFreeScreenConfigInfo) freeScreenConfigInfo;
};

extern Xlib xlib;
// Set by an X error while errors are trapped.
extern bool xError;

int X11RecordError(Display*, XErrorEvent*);

// An X error for a bad window id would otherwise end the process through Xlib's default handler.
struct TrapErrors {
  TrapErrors() : previous(xlib.setErrorHandler(X11RecordError)) { xError = false; }
  ~TrapErrors() { xlib.setErrorHandler(previous); }
  int (*previous)(Display*, XErrorEvent*);
};

// Loads the calls and opens the connection once, where the X display is the one to show on
// (DISPLAY set, SDL_VIDEODRIVER unset or x11, as SDL chooses); false without one.
bool OpenXlib();
// The refresh rate of the X screen's current mode; 0 when not known.
int X11RefreshRate();
