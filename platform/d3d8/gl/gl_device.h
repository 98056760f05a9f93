// The OpenGL Direct3D 8 device: the subset of IDirect3DDevice8 the system uses, with the software
// device's semantics, drawn by OpenGL 3.3 core through EGL (libepoxy loads the entry points).
//   [x] managed textures in every colour format, their mip levels, LockRect uploads
//   [x] vertex and index buffers, DrawPrimitive(UP), DrawIndexedPrimitive(UP), triangles only
//   [x] world, view, projection and texture transforms; pre-transformed vertices
//   [x] texture stage 0 (every operation the software device knows), alpha test, blend factors
//       and operations, filters, mip filter, address modes, depth test, culling, flat shading
//   [x] viewport, Clear, Direct3D 8's pixel centres and fill rule (edges on the software
//       device's pixels), 32- and 16-bit back buffers, lockable back buffer (read back)
//   [x] lost and reset devices (textures re-uploaded from their system-memory copies)
//   [x] present into an X11 window through EGL with a swap interval of one refresh; elsewhere the
//       frame is read back and shown as the software device shows it; headless it is kept
// Lighting keeps the software device's ambient and emissive terms; points, lines, vertex and
// pixel shaders are refused or ignored as there.
#pragma once
#include <d3d8.h>

#include <cstddef>
#include <cstdint>

// Null when OpenGL 3.3 cannot be started (`why` says why) or, with `needsHardware`, when its
// renderer draws on the processor (llvmpipe, softpipe, swrast). On success `why` names the renderer.
IDirect3DDevice8* CreateGlDevice(IDirect3D8* direct3D, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 const D3DPRESENT_PARAMETERS& parameters, bool needsHardware, char* why,
                                 size_t whySize);

bool IsGlDevice(IDirect3DDevice8* device);

// What a GL device has done since it was made, for the benchmark.
struct GlDeviceCounters {
  uint64_t calls;          // OpenGL calls made
  uint64_t textureBytes;   // bytes uploaded into textures
  uint64_t vertexBytes;    // bytes uploaded into vertex and index buffers
};
GlDeviceCounters GlDeviceCountersOf(IDirect3DDevice8* device);

// Waits until the driver has drawn everything the device was given, for the benchmark.
void GlDeviceFinish(IDirect3DDevice8* device);

// Makes devices started afterwards draw no back buffer larger than `side` a side, as a driver
// with that limit would; 0 brings back the driver's own limit.
void GlDeviceLimitBackBufferSide(int side);

// Simulates a lost device, as SoftwareDeviceLose does for the software device.
void GlDeviceLose(IDirect3DDevice8* device, int lostReports);
