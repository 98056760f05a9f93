// Built when the layer-shell protocol definition was not at hand: the saver's surfaces are
// full-screen toplevels, and there is no background layer.
#include "platform/winsys/wayland/wayland_driver.h"

bool WaylandBindLayerShell(wl_registry*, uint32_t, const char*, uint32_t) { return false; }
bool WaylandHasLayerShell() { return false; }
void WaylandMakeLayerSurface(WaylandOutput*, bool) {}
void WaylandDestroyLayerSurface(WaylandOutput*) {}
