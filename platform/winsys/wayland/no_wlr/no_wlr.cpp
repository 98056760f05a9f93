// Built when the wlroots protocol definitions were not at hand: the saver's surfaces are
// full-screen toplevels, there is no background layer, and frame callbacks alone tell when an
// output is seen.
#include "platform/winsys/wayland/wayland_driver.h"

bool WaylandBindLayerShell(wl_registry*, uint32_t, const char*, uint32_t) { return false; }
bool WaylandHasLayerShell() { return false; }
void WaylandMakeLayerSurface(WaylandOutput*, bool) {}
void WaylandDestroyLayerSurface(WaylandOutput*) {}
bool WaylandBindOutputPower(wl_registry*, uint32_t, const char*, uint32_t) { return false; }
void WaylandWatchOutputPower(WaylandOutput*) {}
void WaylandForgetOutputPower(WaylandOutput*) {}
