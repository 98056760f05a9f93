// Which device draws behind IDirect3D8::CreateDevice. The devices, in order of preference:
//   gl        OpenGL 3.3 core through EGL (platform/d3d8/gl/), where a hardware driver answers;
//   software  the software rasterizer (platform/d3d8/soft/), the reference, and the device of
//             headless and recorded runs, whose pictures must be byte-exact.
// VESPERGLEN_DEVICE=gl|software forces one; forced to GL, a recorded run captures what GL drew.
// The device chosen is printed once on stderr with --fps or -v.
#pragma once
#include <d3d8.h>

// Creates the device of choice; null when none can be made.
IDirect3DDevice8* CreateChosenDevice(IDirect3D8* direct3D, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                     const D3DPRESENT_PARAMETERS& parameters);

// For tests and benchmarks: devices created afterwards are `name` ("gl" or "software"), as if
// VESPERGLEN_DEVICE said so; null brings back the choice by the environment and the driver.
void Direct3DForceDevice(const char* name);

// "gl" or "software": the device `device` is.
const char* Direct3DDeviceName(IDirect3DDevice8* device);
