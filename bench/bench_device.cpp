/*
 * Resets the shared device to a windowed back buffer of a chosen size and reapplies the default
 * render states.
 */
#include "bench/bench_device.h"

#include "render/device.h"
#include "render/render_states.h"

bool UseBenchBackBuffer(int width, int height) {
  onDesktopMode = false;
  presentParameters.BackBufferWidth = UINT(width);
  presentParameters.BackBufferHeight = UINT(height);
  presentParameters.Windowed = TRUE;
  if (FAILED(device->Reset(&presentParameters))) return false;
  ApplyDefaultRenderStates();
  return true;
}
