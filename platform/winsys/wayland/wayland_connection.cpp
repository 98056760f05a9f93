// The Wayland driver's connection: the compositor's globals, its outputs as they come and go,
// waiting for events, and the driver's table.
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "hints.h"
#include "platform/winsys/wayland/wayland_driver.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

// The driver's single state, shared by all its files; Disconnect resets it to a
// default-constructed value, so a zero or null field must mean nothing is bound.
WaylandState wayland;

namespace {

// A null pointer and an empty string both count as unset.
bool NonEmpty(const char* text) { return text != nullptr && text[0] != '\0'; }

// SDL's own choice of video driver is respected, and a window of another program to draw into is
// an X window: both leave the display to SDL and the X11 host, as without Wayland.
bool WaylandWanted() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // WAYLAND_DISPLAY must be set and non-empty; an unset or empty SDL_VIDEODRIVER is no choice,
  // while any other value than "wayland" steps aside.
  if (!NonEmpty(std::getenv("WAYLAND_DISPLAY"))) return false;
  if (NonEmpty(driver) && std::strcmp(driver, "wayland") != 0) return false;
  return HintText(kHintWindowId) == nullptr && !HintFlag(kHintRoot) && HintText("XSCREENSAVER_WINDOW") == nullptr;
}

// Each ping is answered during dispatch; a client that leaves pings unanswered may be treated as
// unresponsive by the compositor.
void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {Ping};

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}

void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto* output = static_cast<WaylandOutput*>(data);
  // Only the current mode is kept, so modeWidth stays 0 until it is told, and WaylandDispatch
  // makes no surface before then.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  output->modeWidth = width;
  output->modeHeight = height;
}

void OutputDone(void* data, wl_output*) {
  auto* output = static_cast<WaylandOutput*>(data);
  // done ends a batch of output changes: a surface the compositor closed may be tried again, and a
  // configured surface has its pixel size worked out anew with the same logical size.
  output->surfaceRefused = false;
  if (output->configured) WaylandSurfaceConfigured(output, output->logicalWidth, output->logicalHeight);
}

// A zero or negative factor counts as 1, so pixel sizes never collapse to zero.
void OutputScale(void* data, wl_output*, int32_t factor) { static_cast<WaylandOutput*>(data)->scale = factor > 0 ? factor : 1; }

// The bind asks for version 2 at most, so the last two events never arrive and need no handlers.
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone, OutputScale, nullptr, nullptr};

void AddOutput(wl_registry* registry, uint32_t name, uint32_t version) {
  // The first free slot (name 0) is reset whole before it is bound, so nothing from an earlier
  // output stays.
  for (WaylandOutput& output : wayland.outputs) {
    if (output.name != 0) continue;
    output = WaylandOutput{};
    output.name = name;
    output.scale = 1;
    // Version 2 is the first with the scale and done events the listener relies on.
    output.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
    wl_output_add_listener(output.output, &kOutputListener, &output);
    WaylandWatchOutputPower(&output);
    // The surface is made once the output has told its mode and scale (the next round trip).
    return;
  }
  // With every slot taken, the output is not bound at all.
  std::fprintf(stderr, "wayland: more than %d outputs; output %u stays bare\n", kMaxWaylandOutputs, name);
}

void Seat(void*, wl_seat*, uint32_t capabilities) { WaylandSeatCapabilities(capabilities); }
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {Seat, SeatName};

// The lower of the offered and wanted versions is bound, so an older compositor is used at its own
// version.
template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t version, uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(version, wanted)));
}

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  // A compositor below version 4 is skipped, since Commit uses damage_buffer; the connection then
  // fails as unusable.
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
    wayland.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    wayland.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && wayland.seat == nullptr) {
    wayland.seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(wayland.seat, &kSeatListener, nullptr);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    AddOutput(registry, name, version);
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    wayland.wmBase = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 1);
    xdg_wm_base_add_listener(wayland.wmBase, &kWmBaseListener, nullptr);
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    wayland.viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
  } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    wayland.fractionalScaleManager =
        Bind<wp_fractional_scale_manager_v1>(registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (!WaylandBindLayerShell(registry, name, interface, version)) {
    WaylandBindOutputPower(registry, name, interface, version);
  }
}

// An output unplugged or turned off for good takes its surface with it; the run goes on.
void GlobalRemove(void*, wl_registry*, uint32_t name) {
  for (WaylandOutput& output : wayland.outputs) {
    // A free slot has name 0 and never matches; the surface goes before the power watch and the
    // wl_output, and the slot is then free again.
    if (output.name != name || name == 0) continue;
    WaylandDestroySurface(&output);
    WaylandForgetOutputPower(&output);
    wl_output_destroy(output.output);
    output = WaylandOutput{};
  }
}

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

void Disconnect() {
  wl_display_disconnect(wayland.display);
  wayland = WaylandState{};
  // tried stays true, so WaylandConnect returns false from now on without trying again.
  wayland.tried = true;
}

// The compositor went away (or broke the connection): the saver window closes, as when it is
// closed, and the run ends with its settings saved.
void Broken() {
  // Only the first failure posts WM_CLOSE.
  if (wayland.broken) return;
  wayland.broken = true;
  if (wayland.window != nullptr) PostMessageA(wayland.window->handle, WM_CLOSE, 0, 0);
}

void Pause(int milliseconds) {
  // Without a connection a wait still lasts its time; 1500 ms gives 1 s and 500000000 ns.
  timespec pause = {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

}  // namespace

bool WaylandConnect() {
  // The result of the first call is kept for all later ones.
  if (wayland.tried) return wayland.connected;
  wayland.tried = true;
  if (!WaylandWanted()) return false;
  wayland.display = wl_display_connect(nullptr);
  if (wayland.display == nullptr) return false;
  wayland.registry = wl_display_get_registry(wayland.display);
  wl_registry_add_listener(wayland.registry, &kRegistryListener, nullptr);
  // Globals, then what the outputs and the seat say about themselves.
  bool answered = wl_display_roundtrip(wayland.display) >= 0 && wl_display_roundtrip(wayland.display) >= 0;
  // A shell role is needed too: the layer shell or xdg_wm_base.
  bool usable = wayland.compositor != nullptr && wayland.shm != nullptr &&
                (WaylandHasLayerShell() || wayland.wmBase != nullptr);
  if (!answered || !usable) {
    Disconnect();
    return false;
  }
  wayland.connected = true;
  return true;
}

void WaylandDispatch(int milliseconds) {
  if (!wayland.connected || wayland.broken) {
    if (milliseconds > 0) Pause(milliseconds);
    return;
  }
  wl_display* display = wayland.display;
  // prepare_read fails while events are queued, so those are dispatched first; once it succeeds,
  // each path must end with read_events or cancel_read.
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) return Broken();
  }
  // EAGAIN means the socket is full; the rest goes out on a later flush.
  if (wl_display_flush(display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display);
    return Broken();
  }
  pollfd descriptor = {wl_display_get_fd(display), POLLIN, 0};
  // A timeout of 0 returns at once; on timeout or error the prepared read is cancelled.
  if (poll(&descriptor, 1, milliseconds) > 0 && descriptor.revents != 0) {
    if (wl_display_read_events(display) < 0) return Broken();
  } else {
    wl_display_cancel_read(display);
  }
  if (wl_display_dispatch_pending(display) < 0) Broken();
  // New outputs get their surface once they have told their mode.
  for (WaylandOutput& output : wayland.outputs) {
    // surfaceRefused stops a closed surface from being made again on every dispatch until the
    // output sends done.
    if (output.name != 0 && output.surface == nullptr && output.modeWidth > 0 && !output.surfaceRefused) {
      WaylandCreateSurface(&output);
    }
  }
}

WaylandOutput* WaylandOutputOf(wl_surface* surface) {
  for (WaylandOutput& output : wayland.outputs) {
    // A null surface matches nothing, so outputs without a surface are never returned.
    if (output.name != 0 && output.surface == surface && surface != nullptr) return &output;
  }
  return nullptr;
}
