// Devices of the Direct3D stand-in as the device tests make them: on no window, windowed, and read
// back through the back buffer.
#pragma once
#include <windows.h>
#include <d3d8.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d8/device_choice.h"

// A windowed back buffer of `width` x `height`, discarded on present.
inline D3DPRESENT_PARAMETERS WindowedParameters(UINT width, UINT height, D3DFORMAT format = D3DFMT_X8R8G8B8) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = format;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  return p;
}

// The same, lockable so that a test reads its pixels, with a depth buffer of `depth` unless that
// is D3DFMT_UNKNOWN.
inline D3DPRESENT_PARAMETERS ReadableParameters(UINT width, UINT height, D3DFORMAT format = D3DFMT_X8R8G8B8,
                                                D3DFORMAT depth = D3DFMT_UNKNOWN) {
  D3DPRESENT_PARAMETERS p = WindowedParameters(width, height, format);
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  if (depth != D3DFMT_UNKNOWN) {
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = depth;
  }
  return p;
}

// A device made by the named one of the two ("software", "gl"); null where that one cannot be
// made on this machine.
inline IDirect3DDevice8* CreateNamedDevice(IDirect3D8* direct3D, const char* name, D3DPRESENT_PARAMETERS p) {
  Direct3DForceDevice(name);
  IDirect3DDevice8* device = nullptr;
  direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device);
  Direct3DForceDevice(nullptr);
  if (device != nullptr && std::strcmp(Direct3DDeviceName(device), name) != 0) {
    device->Release();
    return nullptr;
  }
  return device;
}

inline size_t BytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: return 2;
    default: return 4;
  }
}

// The back buffer's rows without their pitch, the bytes as stored (4 a pixel, 2 in the 16-bit
// formats) in 32-bit words; its size in *width and *height when asked.
inline std::vector<uint32_t> BackBufferPixels(IDirect3DDevice8* device, UINT* width = nullptr,
                                              UINT* height = nullptr) {
  std::vector<uint32_t> pixels;
  IDirect3DSurface8* surface = nullptr;
  if (device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface) != D3D_OK) {
    ADD_FAILURE() << "no back buffer";
    return pixels;
  }
  D3DSURFACE_DESC desc;
  surface->GetDesc(&desc);
  D3DLOCKED_RECT locked;
  if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
    ADD_FAILURE() << "the back buffer does not lock";
  } else {
    const size_t rowBytes = size_t(desc.Width) * BytesPerPixel(desc.Format);
    pixels.resize((rowBytes * desc.Height + 3) / 4);
    for (UINT y = 0; y < desc.Height; ++y) {
      std::memcpy(reinterpret_cast<uint8_t*>(pixels.data()) + y * rowBytes,
                  static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch), rowBytes);
    }
    surface->UnlockRect();
  }
  surface->Release();
  if (width != nullptr) *width = desc.Width;
  if (height != nullptr) *height = desc.Height;
  return pixels;
}
