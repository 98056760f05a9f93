// The COM objects of the software Direct3D 8 device: where the shared objects (resource_objects.h)
// keep their pixels on this device, and what the rasterizer reads of them. Private to platform/d3d8.
#pragma once
#include <d3d8.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/device_core.h"
#include "platform/d3d8/pixel_formats.h"
#include "platform/d3d8/resource_objects.h"
#include "platform/d3d8/soft/rasterizer.h"

struct SoftDevice;

// The hooks of the shared resource objects (see resource_objects.h).
void DrawPending(SoftDevice* device);
void DeviceAddResource(SoftDevice* device, IUnknown* resource, D3DPOOL pool);
void DeviceRemoveResource(SoftDevice* device, IUnknown* resource, D3DPOOL pool);
IDirect3DDevice8* DeviceInterface(SoftDevice* device);

// Pixel memory, on 2 MB pages where it is that large and the kernel gives them: a frame reads the
// big textures and the back buffer row by row, and on 4 KB pages nearly every row is a TLB miss.
void* AllocatePixelMemory(size_t bytes);
void FreePixelMemory(void* memory, size_t bytes);

template <typename T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <typename U>
  PixelAllocator(const PixelAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocatePixelMemory(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { FreePixelMemory(p, n * sizeof(T)); }
  friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};

// A texture level or the back buffer, its pixels in system memory. The back buffer shown without a
// copy draws into memory the window's presentation lends (`shared`) instead of `pixels`.
struct SoftSurface final : DeviceSurface<SoftDevice> {
  SoftSurface(SoftDevice* device, IUnknown* container, D3DFORMAT format, UINT width, UINT height, DWORD usage,
              D3DPOOL pool);

  uint32_t* PixelsToLock(bool readOnly) override;
  void PixelsUnlocked(bool) override {}

  uint32_t* Pixels() { return shared ? shared : pixels.data(); }
  // The pixels may have changed: a new stamp.
  void Changed();
  std::vector<uint32_t, PixelAllocator<uint32_t>> pixels;
  uint32_t* shared = nullptr;
  uint64_t version;  // a new stamp at every lock that may change the pixels (see soft_resources.cpp)
};

struct SoftTexture final : DeviceTexture<SoftDevice, SoftSurface> {
  SoftTexture(SoftDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
              D3DPOOL pool);

  RasterTexture raster;  // points into the levels' pixels, which never move
  // The top level's opaque runs, found when first needed after each change.
  const OpaqueTexels& OpaqueTexelsOfTop();
  OpaqueTexels opaque;
  uint64_t opaqueVersion = UINT64_MAX;
  // Every level's visible columns, found again when a level has changed since.
  void FindVisibleColumnsOfLevels();
  std::vector<int> visibleColumns[kMaxRasterLevels];
  uint64_t visibleVersion = UINT64_MAX;
};

struct SoftVertexBuffer final : DeviceBuffer<IDirect3DVertexBuffer8, SoftDevice, D3DVERTEXBUFFER_DESC> {
  using DeviceBuffer::DeviceBuffer;
};

struct SoftIndexBuffer final : DeviceBuffer<IDirect3DIndexBuffer8, SoftDevice, D3DINDEXBUFFER_DESC> {
  using DeviceBuffer::DeviceBuffer;
};

// Creates the software device behind IDirect3D8::CreateDevice; the parameters are already checked.
IDirect3DDevice8* CreateSoftDevice(IDirect3D8* direct3D, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                   const D3DPRESENT_PARAMETERS& parameters);

