/*
 * Sets up and tears down the EGL side of the OpenGL device. OpenDisplay picks a display for
 * Wayland, for X11 or for no window, and ChooseConfig picks a config. GlContextCreate joins the
 * two into a current GL 3.3 core context: on the X11 window's surface, or on no surface for
 * Wayland and headless. The GlContext it fills keeps the display, context and config that
 * GlContextUseOutput later needs to make one window surface per Wayland output, and
 * GlContextKeepOutputs destroys those whose serials are gone. Every failure of GlContextCreate
 * goes through Fail, so a failed create leaves a default GlContext.
 */
#include "platform/d3d8/gl/gl_context.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>

namespace {

const EGLint kContextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};

// True only when `name` is a whole space-separated token of `list`, and false for a null list. For
// "EGL_KHR_platform_x11_x EGL_KHR_platform_x11" the first hit is followed by '_' and is skipped;
// the search then resumes after it and finds the second.
bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + length, name)) {
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  }
  return false;
}

// Wayland is tried before X11. A Wayland connection gets no display without a platform extension,
// while X11 falls back to the plain eglGetDisplay. With neither, Mesa's surfaceless platform is
// used when offered, else the default display.
EGLDisplay OpenDisplay(void* x11Display, void* waylandDisplay) {
  // On EGL_NO_DISPLAY this returns the client extensions, which name the platforms
  // eglGetPlatformDisplayEXT accepts; a null result reads as an empty list in HasExtension.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (waylandDisplay != nullptr) {
    if (!HasExtension(clientExtensions, "EGL_EXT_platform_wayland") &&
        !HasExtension(clientExtensions, "EGL_KHR_platform_wayland")) {
      return EGL_NO_DISPLAY;
    }
    return eglGetPlatformDisplayEXT(EGL_PLATFORM_WAYLAND_KHR, waylandDisplay, nullptr);
  }
  if (x11Display != nullptr) {
    if (HasExtension(clientExtensions, "EGL_EXT_platform_x11") || HasExtension(clientExtensions, "EGL_KHR_platform_x11")) {
      return eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_KHR, x11Display, nullptr);
    }
    return eglGetDisplay(static_cast<EGLNativeDisplayType>(x11Display));
  }
  if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    return eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// A config for the window's visual when there is a window, else any with desktop GL.
bool ChooseConfig(EGLDisplay display, bool window, unsigned long visual, EGLConfig* config) {
  // Without a window the surface type is 0, so the configs need not support window surfaces; each
  // colour channel needs at least one bit.
  const EGLint attributes[] = {EGL_SURFACE_TYPE, window ? EGL_WINDOW_BIT : 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_RED_SIZE, 1, EGL_GREEN_SIZE, 1, EGL_BLUE_SIZE, 1, EGL_NONE};
  EGLConfig configs[64];
  EGLint count = 0;
  // At most 64 configs are fetched; the first stays the choice when neither loop below finds a
  // better one.
  if (!eglChooseConfig(display, attributes, configs, 64, &count) || count == 0) return false;
  *config = configs[0];
  // A surface with alpha would let a compositor show what lies behind the picture.
  for (EGLint i = 0; i < count && window && visual == 0; ++i) {
    // This runs only for a window with no visual to match; a config whose alpha query fails keeps
    // -1 and is passed over.
    EGLint alpha = -1;
    if (eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha) && alpha == 0) {
      *config = configs[i];
      break;
    }
  }
  // With a visual id, as an X11 window gives, the first config whose native visual equals it wins;
  // without a match the first config stays.
  for (EGLint i = 0; i < count && window && visual != 0; ++i) {
    EGLint id = 0;
    if (eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &id) && (unsigned long)(id) == visual) {
      *config = configs[i];
      break;
    }
  }
  return true;
}

bool Fail(GlContext* context, char* why, size_t whySize, const char* text) {
  // eglGetError is read before GlContextDestroy, whose EGL calls could replace it; returning false
  // lets callers return this call directly.
  std::snprintf(why, whySize, "%s (EGL error 0x%x)", text, unsigned(eglGetError()));
  GlContextDestroy(context);
  return false;
}

}  // namespace

bool GlContextCreate(void* x11Display, unsigned long x11Window, unsigned long visual, void* waylandDisplay,
                     GlContext* c, char* why, size_t whySize) {
  *c = GlContext{};
  // X11 needs both the connection and a window. Wayland is used only when X11 is not, and with
  // neither the context is headless.
  const bool x11 = x11Display != nullptr && x11Window != 0;
  c->wayland = !x11 && waylandDisplay != nullptr;
  const bool window = x11 || c->wayland;
  c->display = OpenDisplay(x11 ? x11Display : nullptr, c->wayland ? waylandDisplay : nullptr);
  if (c->display == EGL_NO_DISPLAY) return Fail(c, why, whySize, "no EGL display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(c->display, &major, &minor)) {
    // A display that did not initialise is dropped, so that GlContextDestroy makes no EGL calls on
    // it.
    c->display = EGL_NO_DISPLAY;
    return Fail(c, why, whySize, "EGL does not start");
  }
  // eglCreateContext makes a context of the bound API, so desktop OpenGL must be bound first.
  if (!eglBindAPI(EGL_OPENGL_API)) return Fail(c, why, whySize, "EGL offers no OpenGL");
  EGLConfig config;
  if (!ChooseConfig(c->display, window, visual, &config)) return Fail(c, why, whySize, "no EGL config for OpenGL");
  c->context = eglCreateContext(c->display, config, EGL_NO_CONTEXT, kContextAttributes);
  if (c->context == EGL_NO_CONTEXT) return Fail(c, why, whySize, "no OpenGL 3.3 core context");
  // Kept for GlContextUseOutput, which later makes the Wayland output surfaces from this same
  // config.
  c->config = config;
  // On Wayland the context is made current below with no surface, which needs this extension.
  if (c->wayland && !HasExtension(eglQueryString(c->display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
    return Fail(c, why, whySize, "EGL cannot draw without a surface (no EGL_KHR_surfaceless_context)");
  }
  if (x11) {
    EGLNativeWindowType native = static_cast<EGLNativeWindowType>(x11Window);
    c->surface = eglCreateWindowSurface(c->display, config, native, nullptr);
    if (c->surface == EGL_NO_SURFACE) return Fail(c, why, whySize, "no EGL surface on the window");
  }
  if (!eglMakeCurrent(c->display, c->surface, c->surface, c->context)) return Fail(c, why, whySize, "EGL context not current");
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // The name is truncated to the 127 characters the buffer holds; a null string becomes "unknown
  // renderer".
  std::snprintf(c->renderer, sizeof c->renderer, "%s", renderer ? renderer : "unknown renderer");
  // The renderer name is matched by substring against software rasterisers; CreateGlDevice refuses
  // such a context when hardware is needed.
  c->software = std::strstr(c->renderer, "llvmpipe") || std::strstr(c->renderer, "softpipe") ||
                std::strstr(c->renderer, "swrast") || std::strstr(c->renderer, "Software Rasterizer");
  std::snprintf(why, whySize, "%s", c->renderer);
  return true;
}

void GlContextDestroy(GlContext* c) {
  // The context is unbound before the surfaces and the context are destroyed. EGL_NO_DISPLAY, as
  // after a failed start, skips every EGL call, and the reset below makes a second call do
  // nothing.
  if (c->display != EGL_NO_DISPLAY) {
    eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (c->surface != EGL_NO_SURFACE) eglDestroySurface(c->display, c->surface);
    for (int i = 0; i < c->outputCount; ++i) eglDestroySurface(c->display, c->outputs[i].surface);
    if (c->context != EGL_NO_CONTEXT) eglDestroyContext(c->display, c->context);
    // Not terminated: the display is shared by every device of the process.
  }
  *c = GlContext{};
}

bool GlContextSurfaceSize(const GlContext& c, int* width, int* height) {
  if (c.surface == EGL_NO_SURFACE) return false;
  EGLint w = 0, h = 0;
  eglQuerySurface(c.display, c.surface, EGL_WIDTH, &w);
  eglQuerySurface(c.display, c.surface, EGL_HEIGHT, &h);
  *width = w;
  *height = h;
  // Both sizes are written even when the result is false.
  return w > 0 && h > 0;
}

// An unknown serial gets a new window surface on `nativeWindow`, unless all kMaxDeviceSurfaces
// entries are taken. Either way the surface is then made current; EGL_NO_SURFACE means no surface
// was made current for it.
EGLSurface GlContextUseOutput(GlContext* c, unsigned serial, void* nativeWindow) {
  GlOutputSurface* found = nullptr;
  for (int i = 0; i < c->outputCount; ++i) {
    if (c->outputs[i].serial == serial) found = &c->outputs[i];
  }
  if (found == nullptr) {
    const int capacity = int(sizeof c->outputs / sizeof c->outputs[0]);
    if (c->outputCount == capacity) return EGL_NO_SURFACE;
    EGLSurface surface =
        eglCreateWindowSurface(c->display, c->config, reinterpret_cast<EGLNativeWindowType>(nativeWindow), nullptr);
    if (surface == EGL_NO_SURFACE) return EGL_NO_SURFACE;
    found = &c->outputs[c->outputCount++];
    *found = GlOutputSurface{serial, surface};
    // Frame callbacks pace the outputs; a swap that waited for one would stall the others.
    if (eglMakeCurrent(c->display, surface, surface, c->context)) eglSwapInterval(c->display, 0);
  }
  if (!eglMakeCurrent(c->display, found->surface, found->surface, c->context)) return EGL_NO_SURFACE;
  return found->surface;
}

void GlContextKeepOutputs(GlContext* c, const unsigned* live, int liveCount) {
  // Unbinding first means that no surface destroyed below is current. The survivors are packed to
  // the front in their old order.
  eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, c->context);
  int kept = 0;
  for (int i = 0; i < c->outputCount; ++i) {
    bool alive = false;
    for (int j = 0; j < liveCount; ++j) alive = alive || live[j] == c->outputs[i].serial;
    if (alive) {
      c->outputs[kept++] = c->outputs[i];
    } else {
      eglDestroySurface(c->display, c->outputs[i].surface);
    }
  }
  c->outputCount = kept;
}
