// Whether an output is powered (zwlr_output_power_manager_v1). A compositor may go on calling back
// for frames on an output whose screen is off; the saver draws nothing for such an output until it
// is on again. Only listened to: the saver never sets a mode.
#include <algorithm>
#include <cstring>

#include "platform/winsys/wayland/wayland_driver.h"
#include "wlr-output-power-management-unstable-v1-client-protocol.h"

namespace {

zwlr_output_power_manager_v1* powerManager = nullptr;

void Mode(void* data, zwlr_output_power_v1*, uint32_t mode) {
  static_cast<WaylandOutput*>(data)->poweredOff = mode == ZWLR_OUTPUT_POWER_V1_MODE_OFF;
}

// The compositor cannot tell (the output went, or another client controls it): assume it is on.
void Failed(void* data, zwlr_output_power_v1*) {
  auto* output = static_cast<WaylandOutput*>(data);
  output->poweredOff = false;
  WaylandForgetOutputPower(output);
}

const zwlr_output_power_v1_listener kPowerListener = {Mode, Failed};

}  // namespace

bool WaylandBindOutputPower(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, zwlr_output_power_manager_v1_interface.name) != 0) return false;
  powerManager = static_cast<zwlr_output_power_manager_v1*>(
      wl_registry_bind(registry, name, &zwlr_output_power_manager_v1_interface, std::min(version, 1u)));
  for (WaylandOutput& output : wayland.outputs) {
    if (output.name != 0) WaylandWatchOutputPower(&output);
  }
  return true;
}

void WaylandWatchOutputPower(WaylandOutput* output) {
  if (powerManager == nullptr || output->power != nullptr) return;
  output->power = zwlr_output_power_manager_v1_get_output_power(powerManager, output->output);
  zwlr_output_power_v1_add_listener(output->power, &kPowerListener, output);
}

void WaylandForgetOutputPower(WaylandOutput* output) {
  if (output->power != nullptr) zwlr_output_power_v1_destroy(output->power);
  output->power = nullptr;
}
