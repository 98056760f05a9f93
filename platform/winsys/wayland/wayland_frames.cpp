// The Wayland driver's table: the saver window on every output, and its frames. A frame drawn
// into one of the shared buffers is attached as it is to every output of its size; another output
// gets it resampled into a buffer of its own size. An output draws again only once the compositor has
// called back for its last frame, and a present waits until some output may draw, so outputs that
// are off, hidden or covered cost nothing.
#include <wayland-egl.h>

#include <algorithm>
#include <cstdio>

#include "platform/record/frame_count.h"
#include "hints.h"
#include "platform/winsys/frame_pacing.h"
#include "platform/winsys/wayland/wayland_driver.h"
#include "platform/winsys/frame_pixels.h"

namespace {

// A caught signal is looked at this often while a present waits for the compositor.
constexpr int kWaitSliceMs = 25;
// How long the next shared frame may wait for the compositor to give a buffer back.
constexpr int kReleaseWaitMs = 100;

bool cursorHidden = false;

bool Ready(const WaylandOutput& output) {
  return output.name != 0 && output.surface != nullptr && output.configured && output.frameCallback == nullptr &&
         output.pixelWidth > 0 && !output.poweredOff;
}

ShmBuffer* FrameBufferOf(const uint32_t* pixels) {
  for (ShmBuffer& buffer : wayland.frames.buffers) {
    if (buffer.pixels == pixels && pixels != nullptr) return &buffer;
  }
  return nullptr;
}

ShmBuffer* FreeBuffer(ShmBufferSet* set) {
  for (ShmBuffer& buffer : set->buffers) {
    if (!buffer.busy && !buffer.lent && buffer.buffer != nullptr) return &buffer;
  }
  return nullptr;
}

// The frame scaled into the output's own buffer, fitted with bars: the application drew it for the
// primary output, and another output may have another shape.
void CopyScaled(const uint32_t* pixels, int width, int height, int pitchBytes, const WinsysRect& picture,
                const ShmBuffer& target, int outputWidth, int outputHeight) {
  WinsysRect in, out;
  WaylandPlaceCopy(picture, width, height, outputWidth, outputHeight, &in, &out);
  if (in.width <= 0 || in.height <= 0 || out.width <= 0 || out.height <= 0) return;
  const uint8_t* source = reinterpret_cast<const uint8_t*>(pixels) + int64_t(in.y) * pitchBytes + in.x * 4;
  PixelImage from{const_cast<uint8_t*>(source), in.width, in.height, pitchBytes, 4};
  uint8_t* destination = reinterpret_cast<uint8_t*>(target.pixels) + (int64_t(out.y) * outputWidth + out.x) * 4;
  PixelImage to{destination, out.width, out.height, outputWidth * 4, 4};
  ResampleBilinear(from, to);
}

// The buffer that shows this frame on the output: the frame's own when it has the output's size.
ShmBuffer* BufferFor(WaylandOutput* output, const uint32_t* pixels, int width, int height, int pitchBytes) {
  ShmBuffer* frame = FrameBufferOf(pixels);
  if (frame != nullptr && output->pixelWidth == width && output->pixelHeight == height && pitchBytes == width * 4) {
    return frame;
  }
  ShmBufferSet* copies = &output->copies;
  if (copies->width != output->pixelWidth || copies->height != output->pixelHeight) {
    WaylandFreeBufferSet(copies);
    if (!WaylandCreateBufferSet(copies, output->pixelWidth, output->pixelHeight)) return nullptr;
  }
  ShmBuffer* target = FreeBuffer(copies);
  if (target == nullptr) return nullptr;
  WinsysRect picture{0, 0, width, height};
  CopyScaled(pixels, width, height, pitchBytes, picture, *target, output->pixelWidth, output->pixelHeight);
  return target;
}

// The next commit brings a frame callback, which lets the output draw again.
void AskForFrameCallback(WaylandOutput* output) {
  output->frameCallback = wl_surface_frame(output->surface);
  wl_callback_add_listener(output->frameCallback, &waylandFrameListener, output);
}

// `changedCount` rectangles of the buffer differ from what the output shows (-1: all of it).
void Commit(WaylandOutput* output, ShmBuffer* buffer, const RECT* changed, int changedCount) {
  buffer->busy = true;
  wl_surface_attach(output->surface, buffer->buffer, 0, 0);
  if (changedCount < 0 || output->missedFrame) {
    wl_surface_damage_buffer(output->surface, 0, 0, INT32_MAX, INT32_MAX);
  } else {
    for (int i = 0; i < changedCount; ++i) {
      const RECT& r = changed[i];
      wl_surface_damage_buffer(output->surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
  }
  output->missedFrame = false;
  AskForFrameCallback(output);
  wl_surface_commit(output->surface);
}

// The outputs' sizes beside the frame count, for checks and benchmarks.
void ReportOutputs() {
  FrameCountOutput outputs[kMaxWaylandOutputs];
  int count = 0;
  for (const WaylandOutput& output : wayland.outputs) {
    if (output.name == 0 || !output.configured) continue;
    outputs[count++] = FrameCountOutput{output.pixelWidth, output.pixelHeight, output.logicalWidth,
                                        output.logicalHeight, output.eglWindow != nullptr};
  }
  FrameCountOutputs(outputs, count);
}

// Until some output may draw again, input has come or the run is to end.
void WaitForAnOutput() {
  wayland.inputPosted = false;
  while (wayland.window != nullptr && !wayland.broken && !wayland.inputPosted && !LinuxSignalPending()) {
    for (const WaylandOutput& output : wayland.outputs) {
      if (Ready(output)) return;
    }
    ReportOutputs();
    WaylandDispatch(kWaitSliceMs);
  }
}

void AfterFrame(bool waitForRetrace) {
  WaylandDispatch(0);
  ReportOutputs();
  if (!waitForRetrace) return;
  WaitForAnOutput();
  // Frame callbacks hold frames to the refresh rate; a cap below it is kept on top of them.
  if (WinsysFrameRateCap().rate > 0) WinsysPaceFrame(kNoRefreshLimit);
}

bool WaylandCreate(Win32Window* window) {
  if (!WaylandConnect() || wayland.broken || wayland.window != nullptr || !Win32IsFullScreenWindow(window)) {
    return false;
  }
  wayland.window = window;
  wayland.background = HintFlag(kHintBackground);
  // Nothing would ever show, and only SIGTERM would end it: a script should learn at once.
  if (wayland.background && !WaylandHasLayerShell()) {
    std::fprintf(stderr, "The compositor offers no layer shell: --background has no background layer to draw on.\n");
    ExitProcess(1);
  }
  for (WaylandOutput& output : wayland.outputs) {
    if (output.name != 0) WaylandCreateSurface(&output);
  }
  // The compositor sizes every surface before the first frame is drawn.
  wl_display_roundtrip(wayland.display);
  return true;
}

void WaylandDestroy(Win32Window* window) {
  if (wayland.window != window) return;
  for (WaylandOutput& output : wayland.outputs) WaylandDestroySurface(&output);
  wayland.window = nullptr;
  bool lent = false;
  for (const ShmBuffer& buffer : wayland.frames.buffers) lent = lent || buffer.lent;
  if (!lent) WaylandFreeBufferSet(&wayland.frames);
  if (!wayland.broken) wl_display_flush(wayland.display);
}

void WaylandShow(Win32Window*, bool) {}
void WaylandWindowFlag(Win32Window*, bool) {}
void WaylandWindowCall(Win32Window*) {}

// Surfaces show frames only: until the first, the outputs stay as they are.
void WaylandPresentSurface(Win32Window*) {}

void WaylandShowChangedFrame(Win32Window* window, const uint32_t* pixels, int width, int height, int pitchBytes,
                             bool waitForRetrace, const RECT* changed, int changedCount) {
  window->showsFrames = true;
  if (wayland.window != window || wayland.broken || pixels == nullptr || width <= 0 || height <= 0) return;
  for (WaylandOutput& output : wayland.outputs) {
    if (!Ready(output)) {
      output.missedFrame = true;
      continue;
    }
    ShmBuffer* buffer = BufferFor(&output, pixels, width, height, pitchBytes);
    // A copy resampled to the output's size changes where it likes.
    const bool own = buffer == FrameBufferOf(pixels);
    if (buffer != nullptr) Commit(&output, buffer, changed, own ? changedCount : -1);
  }
  AfterFrame(waitForRetrace);
}

void WaylandShowFrame(Win32Window* window, const uint32_t* pixels, int width, int height, int pitchBytes,
                      bool waitForRetrace) {
  WaylandShowChangedFrame(window, pixels, width, height, pitchBytes, waitForRetrace, nullptr, -1);
}

bool WaylandOutputSize(Win32Window*, int* width, int* height) {
  const WaylandOutput* primary = WaylandPrimaryOutput();
  if (primary == nullptr) return false;
  *width = primary->pixelWidth;
  *height = primary->pixelHeight;
  return true;
}

uint32_t* WaylandAllocateSharedFrame(Win32Window* window, int width, int height) {
  if (wayland.window != window || wayland.broken) return nullptr;
  ShmBufferSet* frames = &wayland.frames;
  if (frames->width != width || frames->height != height) {
    for (const ShmBuffer& buffer : frames->buffers) {
      if (buffer.lent) return nullptr;
    }
    WaylandFreeBufferSet(frames);
    if (!WaylandCreateBufferSet(frames, width, height)) return nullptr;
  }
  ShmBuffer* buffer = FreeBuffer(frames);
  if (buffer == nullptr) return nullptr;
  buffer->lent = true;
  return buffer->pixels;
}

void WaylandFreeSharedFrame(uint32_t* pixels) {
  ShmBuffer* buffer = FrameBufferOf(pixels);
  if (buffer == nullptr) return;
  buffer->lent = false;
  if (wayland.window == nullptr) WaylandFreeBufferSet(&wayland.frames);
}

// The buffer just shown stays with the compositor until it gives it back; the next frame is drawn
// into one it does not hold.
uint32_t* WaylandNextSharedFrame(Win32Window*, uint32_t* shown) {
  ShmBuffer* current = FrameBufferOf(shown);
  if (current == nullptr) return shown;
  current->lent = false;
  ShmBuffer* next = FreeBuffer(&wayland.frames);
  for (int waited = 0; next == nullptr && waited < kReleaseWaitMs && !wayland.broken; waited += kWaitSliceMs) {
    WaylandDispatch(kWaitSliceMs);
    next = FreeBuffer(&wayland.frames);
  }
  // Held too long: drawing over the shown picture beats drawing nowhere.
  if (next == nullptr) next = current;
  next->lent = true;
  return next->pixels;
}

void WaylandPumpEvents() { WaylandDispatch(0); }

void WaylandWaitForEvents(DWORD milliseconds) { WaylandDispatch(int(milliseconds)); }

bool WaylandWindowUnderPointer(Win32Window**, POINT*) { return false; }

bool WaylandScreenSize(int* width, int* height) {
  const WaylandOutput* primary = WaylandPrimaryOutput();
  if (primary == nullptr) return false;
  *width = primary->pixelWidth;
  *height = primary->pixelHeight;
  return true;
}

void WaylandShowCursor(bool show) { cursorHidden = !show; }

// An output nobody sees sends no frame callback, and presents wait for one: the pacing itself
// keeps unseen outputs from being drawn, so every frame counts as seen here.
bool WaylandFrameSeen(Win32Window*) { return true; }
void WaylandWaitUnseen(Win32Window*, DWORD milliseconds) { WaylandDispatch(int(milliseconds)); }

bool WaylandNativeWindow(Win32Window* window, WinsysNativeWindow* native) {
  if (wayland.window != window || wayland.broken) return false;
  native->waylandDisplay = wayland.display;
  return true;
}

RECT AsRect(const WinsysRect& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }

// Every output's surface, with a window of its pixel size for EGL and where the frame goes in it.
int WaylandDeviceSurfaces(Win32Window* window, int frameWidth, int frameHeight, WinsysDeviceSurface* surfaces,
                          int max) {
  if (wayland.window != window || wayland.broken || frameWidth <= 0 || frameHeight <= 0) return 0;
  WinsysRect picture{0, 0, frameWidth, frameHeight};
  int count = 0;
  for (WaylandOutput& output : wayland.outputs) {
    if (count == max || output.surface == nullptr || !output.configured || output.pixelWidth <= 0) continue;
    if (output.eglWindow == nullptr) {
      output.eglWindow = wl_egl_window_create(output.surface, output.pixelWidth, output.pixelHeight);
      if (output.eglWindow == nullptr) continue;
    } else {
      wl_egl_window_resize(output.eglWindow, output.pixelWidth, output.pixelHeight, 0, 0);
    }
    WinsysDeviceSurface& s = surfaces[count++];
    s.serial = output.serial;
    s.nativeWindow = output.eglWindow;
    s.width = output.pixelWidth;
    s.height = output.pixelHeight;
    s.ready = Ready(output);
    // A frame of the output's size is shown whole, bars and --fps box (drawn in a bar) with it.
    WinsysRect from{0, 0, frameWidth, frameHeight}, to{0, 0, frameWidth, frameHeight};
    if (output.pixelWidth != frameWidth || output.pixelHeight != frameHeight) {
      WaylandPlaceCopy(picture, frameWidth, frameHeight, output.pixelWidth, output.pixelHeight,
                       &from, &to);
    }
    s.from = AsRect(from);
    s.to = AsRect(to);
  }
  return count;
}

void WaylandDeviceSurfaceCommitting(Win32Window* window, unsigned serial) {
  if (wayland.window != window) return;
  for (WaylandOutput& output : wayland.outputs) {
    if (output.surface != nullptr && output.serial == serial && output.frameCallback == nullptr) {
      AskForFrameCallback(&output);
    }
  }
}

void WaylandDeviceFrameShown(Win32Window* window, bool waitForRetrace) {
  window->showsFrames = true;
  if (wayland.window == window && !wayland.broken) AfterFrame(waitForRetrace);
}

}  // namespace

void WaylandPlaceCopy(const WinsysRect& picture, int frameWidth, int frameHeight, int outputWidth, int outputHeight,
                      WinsysRect* from, WinsysRect* to) {
  int left = std::max(picture.x, 0), top = std::max(picture.y, 0);
  int right = std::min(picture.x + picture.width, frameWidth), bottom = std::min(picture.y + picture.height, frameHeight);
  *from = WinsysRect{left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
  *to = WinsysFitInside(outputWidth, outputHeight, from->width, from->height);
}

bool WaylandCursorHidden() { return cursorHidden; }

const WinsysDriver winsysWaylandDriver = {
    "wayland",
    WaylandCreate,
    WaylandDestroy,
    WaylandShow,
    WaylandWindowFlag,
    WaylandWindowCall,
    WaylandWindowCall,
    WaylandPresentSurface,
    WaylandShowFrame,
    WaylandOutputSize,
    WaylandAllocateSharedFrame,
    WaylandFreeSharedFrame,
    WaylandNextSharedFrame,
    WaylandPumpEvents,
    WaylandWaitForEvents,
    WaylandWindowUnderPointer,
    WaylandScreenSize,
    WaylandShowCursor,
    true,
    WaylandNativeWindow,
    WaylandFrameSeen,
    WaylandWaitUnseen,
    WaylandDeviceSurfaces,
    WaylandDeviceSurfaceCommitting,
    WaylandDeviceFrameShown,
    WaylandShowChangedFrame,
};
