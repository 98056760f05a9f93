// One surface per output for the saver window: its role (layer surface, or a full-screen
// toplevel where there is no layer shell), its size in pixels, and the shared-memory buffers
// pictures are drawn into.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-egl.h>

#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/winsys/wayland/wayland_driver.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Sizes from each output's last toplevel configure, indexed like wayland.outputs. They are held
// here until the xdg_surface configure that ends the sequence applies them. A zero leaves the size
// to the client.
int toplevelWidth[kMaxWaylandOutputs], toplevelHeight[kMaxWaylandOutputs];

// Pointer difference, so the output must be an element of wayland.outputs itself, not a copy.
int IndexOf(const WaylandOutput* output) { return int(output - wayland.outputs); }

// The buffer can be mapped onto the logical size (viewporter) only when a fractional scale is
// used; an integer scale is told through the buffer scale where there is no viewporter.
void UpdatePixelSize(WaylandOutput* output) {
  // Nothing is known before the first configure gives a logical size. A preferred scale that
  // arrived earlier is kept and used at that configure.
  if (output->logicalWidth <= 0 || output->logicalHeight <= 0) return;
  WaylandPixelSize(output->logicalWidth, output->logicalHeight, output->scale,
                   output->viewport != nullptr ? output->preferredScale120 : 0, &output->pixelWidth,
                   &output->pixelHeight);
  // With a viewport, 1280x720 logical at preferredScale120 180 gives a 1920x1080 buffer shown at
  // 1280x720. Without one, the fractional scale is ignored: integer scale 2 gives 2560x1440 with
  // buffer scale 2.
  if (output->viewport != nullptr) {
    wp_viewport_set_destination(output->viewport, output->logicalWidth, output->logicalHeight);
  } else {
    wl_surface_set_buffer_scale(output->surface, output->scale);
  }
}

// The scale is in 120ths: 120 is 1.0, 180 is 1.5.
void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
  auto* output = static_cast<WaylandOutput*>(data);
  output->preferredScale120 = int(scale);
  UpdatePixelSize(output);
}
const wp_fractional_scale_v1_listener kFractionalScaleListener = {PreferredScale};

// The configure is acked before the size is applied. The size is the one the preceding toplevel
// configure stored for this output.
void XdgSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  auto* output = static_cast<WaylandOutput*>(data);
  xdg_surface_ack_configure(surface, serial);
  int i = IndexOf(output);
  WaylandSurfaceConfigured(output, toplevelWidth[i], toplevelHeight[i]);
}
const xdg_surface_listener kXdgSurfaceListener = {XdgSurfaceConfigure};

// Only stored: the size takes effect at the xdg_surface configure that follows.
void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  int i = IndexOf(static_cast<WaylandOutput*>(data));
  toplevelWidth[i] = width;
  toplevelHeight[i] = height;
}

// Closing the window ends the run, as closing any saver window does.
void ToplevelClose(void*, xdg_toplevel*) {
  if (wayland.window != nullptr) PostMessageA(wayland.window->handle, WM_CLOSE, 0, 0);
}
// Bound at version 1: the later events are never sent.
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, nullptr, nullptr};

// The listeners are added before the surface's first commit, so the first configure is not missed.
// Fullscreen is asked on this surface's own output.
void MakeToplevel(WaylandOutput* output) {
  output->xdgSurface = xdg_wm_base_get_xdg_surface(wayland.wmBase, output->surface);
  xdg_surface_add_listener(output->xdgSurface, &kXdgSurfaceListener, output);
  output->toplevel = xdg_surface_get_toplevel(output->xdgSurface);
  xdg_toplevel_add_listener(output->toplevel, &kToplevelListener, output);
  xdg_toplevel_set_title(output->toplevel, wayland.window->text);
  xdg_toplevel_set_app_id(output->toplevel, "vesperglen");
  xdg_toplevel_set_fullscreen(output->toplevel, output->output);
}

// The field is cleared only if it still holds this callback, since a newer request may have
// replaced it.
void FrameDone(void* data, wl_callback* callback, uint32_t) {
  auto* output = static_cast<WaylandOutput*>(data);
  wl_callback_destroy(callback);
  if (output->frameCallback == callback) output->frameCallback = nullptr;
}

// The buffer may be drawn into again. The listener data is the address of an element inside its
// set, so the set must stay in place while its buffers live.
void BufferRelease(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {BufferRelease};

}  // namespace

// Exported for frame callbacks requested elsewhere, with the output as listener data.
const wl_callback_listener waylandFrameListener = {FrameDone};

// Fractional sizes round to nearest. For example, 1366 at 150 (1.25) gives (204900 + 60) / 120 =
// 1708. A scale of 0 or less counts as 1.
void WaylandPixelSize(int logicalWidth, int logicalHeight, int scale, int preferredScale120, int* width, int* height) {
  if (preferredScale120 > 0) {
    *width = (logicalWidth * preferredScale120 + 60) / 120;
    *height = (logicalHeight * preferredScale120 + 60) / 120;
    return;
  }
  int factor = scale > 0 ? scale : 1;
  *width = logicalWidth * factor;
  *height = logicalHeight * factor;
}

void WaylandCreateSurface(WaylandOutput* output) {
  // Does nothing if the output already has a surface, there is no saver window, or the connection
  // is broken.
  if (output->surface != nullptr || wayland.window == nullptr || wayland.broken) return;
  bool layered = WaylandHasLayerShell();
  // A background takes the background layer; without layer shell there is none to take.
  if (!layered && (wayland.background || wayland.wmBase == nullptr)) return;
  // Counts surfaces ever made, so a surface recreated on the same output gets a new serial.
  static unsigned lastSerial = 0;
  output->surface = wl_compositor_create_surface(wayland.compositor);
  output->serial = ++lastSerial;
  output->missedFrame = true;  // its first frame is all new
  // Whether a viewport exists decides, in UpdatePixelSize, between fractional and integer scaling.
  if (wayland.viewporter != nullptr) output->viewport = wp_viewporter_get_viewport(wayland.viewporter, output->surface);
  if (wayland.fractionalScaleManager != nullptr) {
    output->fractionalScale =
        wp_fractional_scale_manager_v1_get_fractional_scale(wayland.fractionalScaleManager, output->surface);
    wp_fractional_scale_v1_add_listener(output->fractionalScale, &kFractionalScaleListener, output);
  }
  // An empty input region: a background surface receives no pointer input.
  if (wayland.background) {
    wl_region* nothing = wl_compositor_create_region(wayland.compositor);
    wl_surface_set_input_region(output->surface, nothing);
    wl_region_destroy(nothing);
  }
  if (layered) {
    WaylandMakeLayerSurface(output, wayland.background);
  } else {
    MakeToplevel(output);
  }
  // The commit without a buffer asks for the first configure. The role and the listeners must be
  // set before it.
  wl_surface_commit(output->surface);
}

void WaylandDestroySurface(WaylandOutput* output) {
  // Forgotten first, so that pointer events after this point find no stale output.
  WaylandForgetPointerOutput(output);
  if (output->frameCallback != nullptr) wl_callback_destroy(output->frameCallback);
  WaylandDestroyLayerSurface(output);
  if (output->toplevel != nullptr) xdg_toplevel_destroy(output->toplevel);
  if (output->xdgSurface != nullptr) xdg_surface_destroy(output->xdgSurface);
  if (output->fractionalScale != nullptr) wp_fractional_scale_v1_destroy(output->fractionalScale);
  if (output->viewport != nullptr) wp_viewport_destroy(output->viewport);
  // Before its surface: EGL lets go of a window destroyed first, not of a destroyed surface.
  if (output->eglWindow != nullptr) wl_egl_window_destroy(output->eglWindow);
  if (output->surface != nullptr) wl_surface_destroy(output->surface);
  // Every field is reset, since WaylandCreateSurface makes a surface only when surface is null.
  // surfaceRefused is left as it is.
  output->eglWindow = nullptr;
  WaylandFreeBufferSet(&output->copies);
  output->frameCallback = nullptr;
  output->toplevel = nullptr;
  output->xdgSurface = nullptr;
  output->fractionalScale = nullptr;
  output->viewport = nullptr;
  output->surface = nullptr;
  output->configured = false;
  output->preferredScale120 = 0;
  output->pixelWidth = output->pixelHeight = 0;
}

// For example, with the size left to us, a 3840x2160 mode at scale 2 gives 1920x1080. An unknown
// mode (0) leaves the output unconfigured.
void WaylandSurfaceConfigured(WaylandOutput* output, int logicalWidth, int logicalHeight) {
  int scale = output->scale > 0 ? output->scale : 1;
  // A size left to us is the output's own.
  if (logicalWidth <= 0 || logicalHeight <= 0) {
    logicalWidth = output->modeWidth / scale;
    logicalHeight = output->modeHeight / scale;
  }
  output->logicalWidth = logicalWidth;
  output->logicalHeight = logicalHeight;
  output->configured = logicalWidth > 0 && logicalHeight > 0;
  UpdatePixelSize(output);
}

void WaylandSurfaceClosed(WaylandOutput* output) {
  WaylandDestroySurface(output);
  // Set after the destroy, which does not reset it.
  output->surfaceRefused = true;
}

// Picks the configured output with the most pixels; on a tie the earlier one is kept. A name of 0
// marks an unused slot. The product is taken in 64 bits.
WaylandOutput* WaylandPrimaryOutput() {
  WaylandOutput* best = nullptr;
  for (WaylandOutput& output : wayland.outputs) {
    if (output.name == 0 || !output.configured || output.pixelWidth <= 0) continue;
    int64_t pixels = int64_t(output.pixelWidth) * output.pixelHeight;
    if (best == nullptr || pixels > int64_t(best->pixelWidth) * best->pixelHeight) best = &output;
  }
  return best;
}

bool WaylandCreateBufferSet(ShmBufferSet* set, int width, int height) {
  *set = ShmBufferSet{};
  // For example, 1920x1080 gives a stride of 7680 bytes and 8294400 bytes per buffer. All
  // kBuffersPerSet buffers lie back to back in one file.
  size_t stride = size_t(width) * 4, one = stride * size_t(height);
  int fd = memfd_create("vesperglen-frames", MFD_CLOEXEC);
  if (fd < 0) return false;
  set->bytes = one * kBuffersPerSet;
  void* memory = ftruncate(fd, off_t(set->bytes)) == 0
                     ? mmap(nullptr, set->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
  // On failure the set is left empty, as WaylandFreeBufferSet expects.
  if (memory == MAP_FAILED) {
    close(fd);
    *set = ShmBufferSet{};
    return false;
  }
  // A new mapping is zero: black in XRGB8888, so the bars need no drawing.
  set->memory = memory;
  set->pool = wl_shm_create_pool(wayland.shm, fd, int32_t(set->bytes));
  // The pool and the mapping keep the memory after the descriptor is closed.
  close(fd);
  set->width = width;
  set->height = height;
  for (int i = 0; i < kBuffersPerSet; ++i) {
    ShmBuffer& buffer = set->buffers[i];
    // Buffer i starts at i times one buffer's size in the pool, matching its pixels pointer below.
    buffer.buffer = wl_shm_pool_create_buffer(set->pool, int32_t(one * size_t(i)), width, height, int32_t(stride),
                                              WL_SHM_FORMAT_XRGB8888);
    buffer.pixels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(memory) + one * size_t(i));
    wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
  }
  return true;
}

void WaylandFreeBufferSet(ShmBufferSet* set) {
  // Null memory means a set never made or already freed, so a second call does nothing.
  if (set->memory == nullptr) return;
  for (ShmBuffer& buffer : set->buffers) {
    if (buffer.buffer != nullptr) wl_buffer_destroy(buffer.buffer);
  }
  wl_shm_pool_destroy(set->pool);
  munmap(set->memory, set->bytes);
  *set = ShmBufferSet{};
}
