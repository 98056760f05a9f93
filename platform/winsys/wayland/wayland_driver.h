// Platform-internal, between the Wayland driver's files. The driver shows the saver's full-screen
// window on every output of a Wayland compositor: one surface per output, a layer-shell surface
// where the compositor offers it (overlay for the saver, background for --background), else a
// full-screen xdg-shell toplevel. Frames are drawn straight into wl_shm buffers and paced by
// frame callbacks, so an output that is off or hidden costs nothing.
#pragma once
#include <wayland-client.h>

#include <cstddef>
#include <cstdint>

#include "platform/winsys/winsys.h"

struct wl_egl_window;
struct wp_viewport;
struct wp_fractional_scale_v1;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;
struct zwlr_output_power_v1;

constexpr int kMaxWaylandOutputs = kMaxDeviceSurfaces;
constexpr int kBuffersPerSet = 3;

struct ShmBuffer {
  wl_buffer* buffer;
  uint32_t* pixels;  // 0x00RRGGBB rows, width * 4 bytes apart
  bool busy;  // attached and not yet released by the compositor
  bool lent;  // the Direct3D stand-in draws into it
};

// Buffers of one size in one shared-memory pool.
struct ShmBufferSet {
  int width, height;  // 0: none
  void* memory;
  size_t bytes;
  wl_shm_pool* pool;
  ShmBuffer buffers[kBuffersPerSet];
};

struct WaylandOutput {
  uint32_t name;  // registry name; 0: a free slot
  wl_output* output;
  int scale;  // wl_output.scale
  int modeWidth, modeHeight;  // the current mode, pixels
  zwlr_output_power_v1* power;  // null where the compositor does not tell
  bool poweredOff;
  bool surfaceRefused;  // the compositor closed its surface; a new one waits until the output changes

  // The surface that shows the picture on this output; null until the saver window exists.
  wl_surface* surface;
  zwlr_layer_surface_v1* layerSurface;
  xdg_surface* xdgSurface;
  xdg_toplevel* toplevel;
  wp_viewport* viewport;
  wp_fractional_scale_v1* fractionalScale;
  int preferredScale120;  // wp_fractional_scale_v1: scale * 120; 0 when not told
  int logicalWidth, logicalHeight;  // from the last configure
  bool configured;
  int pixelWidth, pixelHeight;  // the buffer size that shows it at the output's own resolution
  wl_callback* frameCallback;  // a frame is on its way; none is drawn until it is done
  bool missedFrame;  // a frame was shown without this output: the next one damages all of it
  ShmBufferSet copies;  // when the shared frames do not have this output's size
  bool barsDrawn[kBuffersPerSet];
  unsigned serial;  // the surface's, for a GPU device that keeps its own per surface
  wl_egl_window* eglWindow;  // once a GPU device draws into the surface itself
};

struct WaylandState {
  bool tried, connected, broken;
  wl_display* display;
  wl_registry* registry;
  wl_compositor* compositor;
  wl_shm* shm;
  wl_seat* seat;
  wl_keyboard* keyboard;
  wl_pointer* pointer;
  struct xdg_wm_base* wmBase;
  struct wp_viewporter* viewporter;
  struct wp_fractional_scale_manager_v1* fractionalScaleManager;
  WaylandOutput outputs[kMaxWaylandOutputs];
  Win32Window* window;  // the saver window shown on the outputs, or null
  bool background;  // --background: the background layer, no input
  ShmBufferSet frames;  // the frames the Direct3D stand-in draws into
  bool inputPosted;  // input became a message since the last frame
};

extern WaylandState wayland;

// ---- Connection (wayland_connection.cpp) -------------------------------------------------------
// Connects once when WAYLAND_DISPLAY names a compositor that answers and no X window is named to
// draw into; false otherwise.
bool WaylandConnect();
// Sends what is queued and handles what has come, waiting at most `milliseconds` for it (0: none).
// Marks the connection broken, and closes the saver window, when the compositor has gone.
void WaylandDispatch(int milliseconds);
WaylandOutput* WaylandOutputOf(wl_surface* surface);

// ---- Surfaces and frames (wayland_surfaces.cpp) -------------------------------------------------
void WaylandCreateSurface(WaylandOutput* output);
void WaylandDestroySurface(WaylandOutput* output);
void WaylandFreeBufferSet(ShmBufferSet* set);
// The output whose size the shared frames take: the one with the most pixels; null if none.
WaylandOutput* WaylandPrimaryOutput();

// ---- wlroots protocols (wlr/, or no_wlr/ without their definitions) ------------------------------
// Binds zwlr_layer_shell_v1 when the registry offers it; false for other interfaces.
bool WaylandBindLayerShell(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
bool WaylandHasLayerShell();
// Gives the output's surface the layer role: overlay with keyboard focus, or background without input.
void WaylandMakeLayerSurface(WaylandOutput* output, bool background);
void WaylandDestroyLayerSurface(WaylandOutput* output);
// Called by the role when the compositor sizes the surface.
void WaylandSurfaceConfigured(WaylandOutput* output, int logicalWidth, int logicalHeight);
// Called by the role when the compositor takes the surface away (its output went).
void WaylandSurfaceClosed(WaylandOutput* output);
// Binds zwlr_output_power_manager_v1 when the registry offers it; false for other interfaces.
bool WaylandBindOutputPower(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
// Follows whether the output is powered (WaylandOutput::poweredOff), where the compositor tells.
void WaylandWatchOutputPower(WaylandOutput* output);
void WaylandForgetOutputPower(WaylandOutput* output);

// ---- Input (wayland_input.cpp) ---------------------------------------------------------------
void WaylandSeatCapabilities(uint32_t capabilities);
// The output's surface is going: the pointer is no longer on it.
void WaylandForgetPointerOutput(const WaylandOutput* output);

// ---- Buffers (wayland_surfaces.cpp) -----------------------------------------------------------
// Three buffers of `width` x `height` in a new pool, black; false when there is no memory for them.
bool WaylandCreateBufferSet(ShmBufferSet* set, int width, int height);
extern const wl_callback_listener waylandFrameListener;
// The size in pixels that shows a logical size at an output's own resolution: by the fractional
// scale (scale * 120) where one is told and used, else by the integer scale.
void WaylandPixelSize(int logicalWidth, int logicalHeight, int scale, int preferredScale120, int* width, int* height);
// Where a frame's picture goes in an output's own buffer: the part of the frame to take (`from`,
// inside the frame) and where it lands (`to`, inside the output), fitted with bars.
void WaylandPlaceCopy(const WinsysRect& picture, int frameWidth, int frameHeight, int outputWidth, int outputHeight,
                      WinsysRect* from, WinsysRect* to);
// The virtual key of a Linux input key code, by its place on a US keyboard; 0xFF when unknown.
WPARAM WaylandVirtualKey(uint32_t code);
// ---- Frames (wayland_frames.cpp) ----------------------------------------------------------------
// ShowCursor(FALSE) hides the pointer over the surfaces.
bool WaylandCursorHidden();
