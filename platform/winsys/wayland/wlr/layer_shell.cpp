// The layer-shell role of the saver's surfaces (zwlr_layer_shell_v1): the whole output, above
// panels and windows with the keyboard to itself for the saver, or beneath every window without
// input for a background.
#include <algorithm>
#include <cstring>

#include "platform/winsys/wayland/wayland_driver.h"

// The generated header names a parameter `namespace`, which C++ reserves.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace {

zwlr_layer_shell_v1* layerShell = nullptr;

void Configure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width, uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(surface, serial);
  WaylandSurfaceConfigured(static_cast<WaylandOutput*>(data), int(width), int(height));
}

void Closed(void* data, zwlr_layer_surface_v1*) { WaylandSurfaceClosed(static_cast<WaylandOutput*>(data)); }

const zwlr_layer_surface_v1_listener kLayerSurfaceListener = {Configure, Closed};

}  // namespace

bool WaylandBindLayerShell(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) != 0) return false;
  layerShell = static_cast<zwlr_layer_shell_v1*>(
      wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min(version, 4u)));
  return true;
}

bool WaylandHasLayerShell() { return layerShell != nullptr; }

void WaylandMakeLayerSurface(WaylandOutput* output, bool background) {
  uint32_t layer = background ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY;
  output->layerSurface =
      zwlr_layer_shell_v1_get_layer_surface(layerShell, output->surface, output->output, layer, "vesperglen");
  zwlr_layer_surface_v1_set_anchor(output->layerSurface,
                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_size(output->layerSurface, 0, 0);
  // -1: over panels' exclusive zones too, not moved aside by them.
  zwlr_layer_surface_v1_set_exclusive_zone(output->layerSurface, background ? 0 : -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(output->layerSurface,
                                                   background ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE
                                                              : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
  zwlr_layer_surface_v1_add_listener(output->layerSurface, &kLayerSurfaceListener, output);
}

void WaylandDestroyLayerSurface(WaylandOutput* output) {
  if (output->layerSurface != nullptr) zwlr_layer_surface_v1_destroy(output->layerSurface);
  output->layerSurface = nullptr;
}
