// EGL for the OpenGL device: a context on an X11 window, or without any surface (headless).
#pragma once
#include <epoxy/egl.h>

#include <cstddef>

struct GlContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;  // the window's, or none
  char renderer[128] = "";
  bool software = false;  // the renderer draws on the processor
};

// A GL 3.3 core context, current, on the X11 window `x11Window` (of visual `visual`) of connection
// `x11Display` when both are given, else without a surface. False (and `why`) when EGL or GL 3.3
// is missing.
bool GlContextCreate(void* x11Display, unsigned long x11Window, unsigned long visual, GlContext* context,
                     char* why, size_t whySize);
void GlContextDestroy(GlContext* context);
// The size of the window surface; false without one.
bool GlContextSurfaceSize(const GlContext& context, int* width, int* height);
