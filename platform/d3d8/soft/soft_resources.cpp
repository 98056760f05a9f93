// The software device's surfaces and textures: pixel memory and what the rasterizer reads of it.
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/d3d8/soft/soft_objects.h"

// ---------------------------------------------------------------------------------------------
// Pixel memory

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

// Stamps of surfaces' pixels, never given twice in a process: a texture made where another was,
// with other texels, is not taken for it.
std::atomic<uint64_t> lastPixelStamp{0};

}  // namespace

void* AllocatePixelMemory(size_t bytes) {
  if (bytes < kLargePage) return ::operator new(bytes);
  const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  void* memory = std::aligned_alloc(kLargePage, rounded);
  if (memory == nullptr) throw std::bad_alloc();
  madvise(memory, rounded, MADV_HUGEPAGE);  // only advice: without it the pages are small
  return memory;
}

void FreePixelMemory(void* memory, size_t bytes) {
  if (bytes < kLargePage) {
    ::operator delete(memory);
  } else {
    std::free(memory);
  }
}

// ---------------------------------------------------------------------------------------------
// SoftSurface

SoftSurface::SoftSurface(SoftDevice* owner, IUnknown* holder, D3DFORMAT pixelFormat, UINT w, UINT h,
                         DWORD surfaceUsage, D3DPOOL surfacePool)
    : DeviceSurface(owner, holder, pixelFormat, w, h, surfaceUsage, surfacePool),
      pixels(size_t(w) * h, format == D3DFMT_A8R8G8B8 ? 0u : 0xFF000000u), version(++lastPixelStamp) {}

void SoftSurface::Changed() { version = ++lastPixelStamp; }

uint32_t* SoftSurface::PixelsToLock(bool readOnly) {
  if (!readOnly) Changed();
  return Pixels();
}

// ---------------------------------------------------------------------------------------------
// SoftTexture

SoftTexture::SoftTexture(SoftDevice* owner, UINT width, UINT height, UINT levelCount, DWORD usage,
                         D3DFORMAT format, D3DPOOL texturePool)
    : DeviceTexture(owner, width, height, levelCount, kMaxRasterLevels, usage, format, texturePool) {
  raster.levelCount = int(levels.size());
  raster.alphaOr = DecodePixel(format, reinterpret_cast<const uint8_t*>("\0\0\0\0")) & 0xFF000000u;
  for (size_t i = 0; i < levels.size(); ++i) {
    raster.levels[i] = RasterTextureLevel{levels[i]->pixels.data(), int(levels[i]->width), int(levels[i]->height)};
  }
}

const OpaqueTexels& SoftTexture::OpaqueTexelsOfTop() {
  if (opaqueVersion != levels[0]->version) {
    FindOpaqueTexels(raster.levels[0], raster.alphaOr, &opaque);
    opaqueVersion = levels[0]->version;
  }
  return opaque;
}

void SoftTexture::FindVisibleColumnsOfLevels() {
  uint64_t version = 0;
  for (const SoftSurface* level : levels) version += level->version;
  if (version == visibleVersion) return;
  visibleVersion = version;
  raster.opaque = true;
  // Without an alpha channel every texel is opaque and visible: nothing to look for.
  if (raster.alphaOr == 0xFF000000u) {
    for (int i = 0; i < raster.levelCount; ++i) {
      raster.levels[i].visibleColumns = nullptr;
      raster.levels[i].stamp = levels[size_t(i)]->version;
    }
    return;
  }
  for (int i = 0; i < raster.levelCount; ++i) {
    const RasterTextureLevel& level = raster.levels[i];
    FindVisibleColumns(level, &visibleColumns[i]);
    raster.levels[i].visibleColumns = visibleColumns[i].data();
    raster.levels[i].stamp = levels[size_t(i)]->version;
    for (size_t t = 0; t < size_t(level.width) * size_t(level.height) && raster.opaque; ++t) {
      raster.opaque = ((level.texels[t] | raster.alphaOr) >> 24) == 0xFF;
    }
  }
}
