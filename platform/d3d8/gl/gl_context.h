// EGL for the OpenGL device: a context on an X11 window, on a Wayland connection's surfaces, or
// without any surface (headless).
#pragma once
#include <epoxy/egl.h>

#include <cstddef>

#include "platform/win32/win32_display.h"

// An EGL surface of the context on one of the window's surfaces (Wayland: one per output).
struct GlOutputSurface {
  unsigned serial;  // the window system's name for the surface
  EGLSurface surface;
};

struct GlContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;  // the X11 window's, or none
  EGLConfig config = nullptr;
  bool wayland = false;  // draws into the surfaces of WinsysDeviceSurfaces, current on none between
  GlOutputSurface outputs[kMaxDeviceSurfaces];
  int outputCount = 0;
  char renderer[128] = "";
  bool software = false;  // the renderer draws on the processor
};

// A GL 3.3 core context, current: on the X11 window `x11Window` (of visual `visual`) of connection
// `x11Display` when both are given; on Wayland connection `waylandDisplay`, without a surface until
// one is asked for; else without any surface. False (and `why`) when EGL or GL 3.3 is missing.
bool GlContextCreate(void* x11Display, unsigned long x11Window, unsigned long visual, void* waylandDisplay,
                     GlContext* context, char* why, size_t whySize);
void GlContextDestroy(GlContext* context);
// The size of the window surface; false without one.
bool GlContextSurfaceSize(const GlContext& context, int* width, int* height);
// The context's surface on `nativeWindow` (a wl_egl_window), made at the first call for `serial`,
// and made current; EGL_NO_SURFACE when EGL refuses it.
EGLSurface GlContextUseOutput(GlContext* context, unsigned serial, void* nativeWindow);
// Destroys the surfaces of serials not among `live`, and makes the context current on none.
void GlContextKeepOutputs(GlContext* context, const unsigned* live, int liveCount);
