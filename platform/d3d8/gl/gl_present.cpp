// The OpenGL device's back buffer and presentation: onto its own surface, onto every output, or
// read back and shown as the software device shows its frames; the --fps overlay.
#include "platform/d3d8/gl/gl_device_private.h"

// The target's rows run top first from OpenGL's row 0, so they read back in Direct3D's order.
void GlDeviceReadBackBuffer(GlDevice* d, uint32_t* pixels) {
  GL(BindFramebuffer(GL_READ_FRAMEBUFFER, d->framebuffer));
  GL(ReadPixels(0, 0, d->placement.width, d->placement.height, GL_BGRA, GL_UNSIGNED_BYTE, pixels));
  if (d->parameters.BackBufferFormat != D3DFMT_A8R8G8B8) {
    for (size_t i = 0, n = size_t(d->placement.width) * size_t(d->placement.height); i < n; ++i) pixels[i] |= 0xFF000000u;
  }
}

void GlDeviceWriteBackBuffer(GlDevice* d, const uint32_t* pixels) {
  GL(BindTexture(GL_TEXTURE_2D, d->colorTexture));
  d->cache.texture = d->colorTexture;
  GL(TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, d->placement.width, d->placement.height, GL_BGRA, GL_UNSIGNED_BYTE,
                   pixels));
}

HRESULT GlDevice::Present(const RECT*, const RECT*, HWND destWindowOverride, const RGNDATA*) {
  if (health != kHealthy) return D3DERR_DEVICELOST;
  Flush();
  bool waitForRetrace = WaitsForRetrace();
  HWND window = destWindowOverride ? destWindowOverride : Window();
  if (window) ShowFrame(waitForRetrace);
  BackBufferPlacement wanted = FittingPlacement();
  if (std::memcmp(&wanted, &placement, sizeof wanted) != 0) {
    DestroyBackBuffer();
    CreateBackBuffer();
  }
  return D3D_OK;
}

// On its own surface the frame is scaled into the window by the GPU with black bars, and the swap
// waits for the retrace; without one it is read back and shown as the software device's are.
void GlDevice::ShowFrame(bool waitForRetrace) {
  DrawOverlay();
  if (context.wayland) {
    ShowOnOutputs(waitForRetrace);
    return;
  }
  int surfaceWidth, surfaceHeight;
  if (!GlContextSurfaceSize(context, &surfaceWidth, &surfaceHeight)) {
    if (!WinsysHasDisplay()) {
      WinsysNoteDeviceFrame(Window(), waitForRetrace);
      return;
    }
    pixelsOfFrame.resize(size_t(placement.width) * size_t(placement.height));
    GlDeviceReadBackBuffer(this, pixelsOfFrame.data());
    WinsysShowFrame(Window(), pixelsOfFrame.data(), placement.width, placement.height, placement.width * 4,
                   waitForRetrace);
    return;
  }
  if (swapInterval != EGLint(waitForRetrace)) {
    swapInterval = EGLint(waitForRetrace);
    eglSwapInterval(context.display, swapInterval);
  }
  // Fitted with its aspect kept; OpenGL's window rows run bottom first.
  int width = surfaceWidth, height = surfaceWidth * placement.height / placement.width;
  if (height > surfaceHeight) height = surfaceHeight, width = surfaceHeight * placement.width / placement.height;
  const int x = (surfaceWidth - width) / 2, y = (surfaceHeight - height) / 2;
  GL(BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
  SetScissor(0, 0, surfaceWidth, surfaceHeight);
  GL(ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
  GL(ClearColor(0.0f, 0.0f, 0.0f, 1.0f));
  GL(Clear(GL_COLOR_BUFFER_BIT));
  GL(BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer));
  const bool scaled = width != placement.width || height != placement.height;
  GL(BlitFramebuffer(0, 0, placement.width, placement.height, x, surfaceHeight - y, x + width,
                     surfaceHeight - y - height, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST));
  eglSwapBuffers(context.display, context.surface);
  GL(BindFramebuffer(GL_FRAMEBUFFER, framebuffer));
  GL(ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, parameters.BackBufferFormat == D3DFMT_A8R8G8B8 ? GL_TRUE : GL_FALSE));
  stateDirty = true;
  WinsysNoteDeviceFrame(Window(), waitForRetrace);
}

// Each output that may take a frame gets the picture scaled by the GPU to its own pixel size, and
// asks for the frame callback that lets it take the next; outputs unseen are not drawn.
void GlDevice::ShowOnOutputs(bool waitForRetrace) {
  WinsysDeviceSurface surfaces[kMaxDeviceSurfaces];
  const int count = WinsysDeviceSurfaces(Window(), placement.width, placement.height, surfaces, kMaxDeviceSurfaces);
  unsigned live[kMaxDeviceSurfaces];
  for (int i = 0; i < count; ++i) live[i] = surfaces[i].serial;
  GlContextKeepOutputs(&context, live, count);
  for (int i = 0; i < count; ++i) {
    const WinsysDeviceSurface& s = surfaces[i];
    if (!s.ready || GlContextUseOutput(&context, s.serial, s.nativeWindow) == EGL_NO_SURFACE) continue;
    GL(BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
    SetScissor(0, 0, s.width, s.height);
    GL(ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
    GL(ClearColor(0.0f, 0.0f, 0.0f, 1.0f));
    GL(Clear(GL_COLOR_BUFFER_BIT));
    GL(BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer));
    // OpenGL's window rows run bottom first, the back buffer's top first.
    const bool scaled = s.to.right - s.to.left != s.from.right - s.from.left ||
                        s.to.bottom - s.to.top != s.from.bottom - s.from.top;
    GL(BlitFramebuffer(s.from.left, s.from.top, s.from.right, s.from.bottom, s.to.left, s.height - s.to.top,
                       s.to.right, s.height - s.to.bottom, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST));
    WinsysDeviceSurfaceCommitting(Window(), s.serial);
    eglSwapBuffers(context.display, eglGetCurrentSurface(EGL_DRAW));
  }
  eglMakeCurrent(context.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context.context);
  // The first time a surface is made current EGL sets the viewport and scissor to its size.
  GL(Viewport(-placement.width, -placement.height, 3 * placement.width, 3 * placement.height));
  SetScissor(0, 0, placement.width, placement.height);
  GL(BindFramebuffer(GL_FRAMEBUFFER, framebuffer));
  GL(ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, parameters.BackBufferFormat == D3DFMT_A8R8G8B8 ? GL_TRUE : GL_FALSE));
  stateDirty = true;
  WinsysNoteDeviceFrame(Window(), waitForRetrace);
}

// The --fps overlay is drawn by the processor: its rows are read back, drawn on and put back.
void GlDevice::DrawOverlay() {
  if (!FrameRateOverlayShown()) return;
  const int top = FrameRateOverlayTop(placement.height), rows = placement.height - top;
  overlayRows.resize(size_t(placement.width) * size_t(rows));
  GL(BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer));
  GL(ReadPixels(0, top, placement.width, rows, GL_BGRA, GL_UNSIGNED_BYTE, overlayRows.data()));
  DrawFrameRateOverlay(overlayRows.data(), placement.width, placement.height, placement.width, top);
  GL(BindTexture(GL_TEXTURE_2D, colorTexture));
  cache.texture = colorTexture;
  GL(TexSubImage2D(GL_TEXTURE_2D, 0, 0, top, placement.width, rows, GL_BGRA, GL_UNSIGNED_BYTE, overlayRows.data()));
}
