// The benchmarks' back buffer: one they size themselves, on a device with no window.
#pragma once

// Resets the device to a windowed back buffer of width x height and the default render states.
// No window's size is followed, so frames keep this size.
bool UseBenchBackBuffer(int width, int height);
