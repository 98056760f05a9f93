// The COM objects every Direct3D 8 device on Linux hands out alike: reference counts, no
// interfaces to query and no private data, descriptions, mip chains, and the locking of pixels
// and bytes. Where the devices differ (where a surface's pixels live, what a change must draw
// first), a device fills in a hook. Private to platform/d3d8.
//
// A device type `Device` gives the objects, as overloads on `Device*`:
//   IDirect3DDevice8* DeviceInterface(Device*);
//   void DrawPending(Device*);  draws what the device holds back, before anything reads or
//                               changes what those draws use
//   void DeviceAddResource(Device*, IUnknown*, D3DPOOL);  and DeviceRemoveResource, the same
#pragma once
#include <d3d8.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/d3d8/pixel_formats.h"

HRESULT NoInterface(void** object);
bool RectInside(const RECT* rect, UINT width, UINT height);
// How many levels a mip chain of `asked` levels (0: all) for a width x height picture has.
UINT MipLevelCount(UINT width, UINT height, UINT asked);

template <class Interface>
struct CountedObject : Interface {
  using Interface::Interface;
  virtual ~CountedObject() = default;
  HRESULT WINAPI QueryInterface(REFIID, void** object) override { return NoInterface(object); }
  ULONG WINAPI AddRef() override { return ++references; }
  ULONG WINAPI Release() override {
    ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }

  ULONG references = 1;
};

// What a surface, texture or buffer answers of its device and of private data, which it keeps none of.
template <class Interface, class Device>
struct DeviceChild : Interface {
  explicit DeviceChild(Device* owner) : device(owner) {}
  HRESULT WINAPI GetDevice(IDirect3DDevice8** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = DeviceInterface(device);
    (*out)->AddRef();
    return D3D_OK;
  }
  HRESULT WINAPI SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_NOTFOUND; }
  HRESULT WINAPI FreePrivateData(REFGUID) override { return D3DERR_NOTFOUND; }

  Device* device;
};

// Textures and buffers: each holds a reference to its device, which counts it by pool.
template <class Interface, class Device>
struct DeviceResource : CountedObject<DeviceChild<Interface, Device>> {
  DeviceResource(Device* owner, D3DPOOL resourcePool)
      : CountedObject<DeviceChild<Interface, Device>>(owner), pool(resourcePool) {
    DeviceInterface(owner)->AddRef();
    DeviceAddResource(owner, this, pool);
  }
  ~DeviceResource() override {
    DeviceRemoveResource(this->device, this, pool);
    DeviceInterface(this->device)->Release();
  }
  DWORD WINAPI SetPriority(DWORD newPriority) override {
    DWORD old = priority;
    priority = newPriority;
    return old;
  }
  DWORD WINAPI GetPriority() override { return priority; }
  void WINAPI PreLoad() override {}

  D3DPOOL pool;
  DWORD priority = 0;
};

// A two-dimensional picture: one texture level or the back buffer. Its pixels are held as
// 0xAARRGGBB wherever the device keeps them; a 16-bit format is converted on LockRect and back on
// UnlockRect. References are counted by the container (the texture, or the device for the back
// buffer).
template <class Device>
struct DeviceSurface : DeviceChild<IDirect3DSurface8, Device> {
  DeviceSurface(Device* owner, IUnknown* holder, D3DFORMAT pixelFormat, UINT w, UINT h, DWORD surfaceUsage,
                D3DPOOL surfacePool)
      : DeviceChild<IDirect3DSurface8, Device>(owner),
        container(holder),
        format(pixelFormat),
        width(w),
        height(h),
        usage(surfaceUsage),
        pool(surfacePool) {}
  virtual ~DeviceSurface() = default;

  // The pixels a lock hands out, current (the device's pending draws are drawn by then).
  virtual uint32_t* PixelsToLock(bool readOnly) = 0;
  // The lock has ended; the pixels hold what the caller left.
  virtual void PixelsUnlocked(bool readOnly) = 0;

  HRESULT WINAPI QueryInterface(REFIID, void** object) override { return NoInterface(object); }
  ULONG WINAPI AddRef() override { return container->AddRef(); }
  ULONG WINAPI Release() override { return container->Release(); }
  HRESULT WINAPI GetContainer(REFIID, void** out) override { return NoInterface(out); }
  HRESULT WINAPI GetDesc(D3DSURFACE_DESC* desc) override {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, usage, pool, UINT(FormatBytes(format)) * width * height,
                            D3DMULTISAMPLE_NONE, width, height};
    return D3D_OK;
  }
  HRESULT WINAPI LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override {
    if (!lockedRect || locked || (usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    if (rect && !RectInside(rect, width, height)) return D3DERR_INVALIDCALL;
    DrawPending(this->device);
    const bool readOnly = (flags & D3DLOCK_READONLY) != 0;
    uint32_t* own = PixelsToLock(readOnly);
    const int bytesPerPixel = FormatBytes(format);
    uint8_t* base;
    if (bytesPerPixel == 4) {
      base = reinterpret_cast<uint8_t*>(own);
    } else {
      packed.resize(PixelCount() * 2);
      for (size_t i = 0; i < PixelCount(); ++i) EncodePixel(format, own[i], &packed[i * 2]);
      base = packed.data();
    }
    const size_t x = rect ? size_t(rect->left) : 0;
    const size_t y = rect ? size_t(rect->top) : 0;
    lockedRect->Pitch = INT(width) * bytesPerPixel;
    lockedRect->pBits = base + (y * width + x) * size_t(bytesPerPixel);
    lockedPixels = own;
    locked = true;
    lockedReadOnly = readOnly;
    return D3D_OK;
  }
  HRESULT WINAPI UnlockRect() override {
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    if (FormatBytes(format) == 2) {
      if (!lockedReadOnly) {
        for (size_t i = 0; i < PixelCount(); ++i) lockedPixels[i] = DecodePixel(format, &packed[i * 2]);
      }
      std::vector<uint8_t>().swap(packed);
    }
    PixelsUnlocked(lockedReadOnly);
    return D3D_OK;
  }

  size_t PixelCount() const { return size_t(width) * height; }

  IUnknown* container;
  D3DFORMAT format;
  UINT width;
  UINT height;
  DWORD usage;
  D3DPOOL pool;
  std::vector<uint8_t> packed;  // the format's own bytes while a 16-bit surface is locked
  uint32_t* lockedPixels = nullptr;
  bool locked = false;
  bool lockedReadOnly = false;
};

// A texture: a chain of levels, each a `Surface` made as (device, texture, format, width, height,
// usage, pool), of at most `maxLevels` levels.
template <class Device, class Surface>
struct DeviceTexture : DeviceResource<IDirect3DTexture8, Device> {
  DeviceTexture(Device* owner, UINT width, UINT height, UINT levelCount, UINT maxLevels, DWORD usage,
                D3DFORMAT format, D3DPOOL texturePool)
      : DeviceResource<IDirect3DTexture8, Device>(owner, texturePool) {
    levelCount = std::min(MipLevelCount(width, height, levelCount), maxLevels);
    for (UINT i = 0; i < levelCount; ++i) {
      levels.push_back(new Surface(owner, this, format, std::max(1u, width >> i), std::max(1u, height >> i), usage,
                                   texturePool));
    }
  }
  ~DeviceTexture() override {
    for (Surface* level : levels) delete level;
  }

  ULONG WINAPI Release() override {
    ULONG left = --this->references;
    if (left == 0) {
      // Pending draws do not own their texture, or a device released with draws pending would be
      // kept alive by its own textures.
      DrawPending(this->device);
      delete this;
    }
    return left;
  }
  D3DRESOURCETYPE WINAPI GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD WINAPI SetLOD(DWORD newLod) override {
    DWORD old = lod;
    if (this->pool == D3DPOOL_MANAGED) lod = std::min<DWORD>(newLod, DWORD(levels.size() - 1));
    return old;
  }
  DWORD WINAPI GetLOD() override { return lod; }
  DWORD WINAPI GetLevelCount() override { return DWORD(levels.size()); }
  HRESULT WINAPI GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    if (level >= levels.size()) return D3DERR_INVALIDCALL;
    return levels[level]->GetDesc(desc);
  }
  HRESULT WINAPI GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override {
    if (!surface || level >= levels.size()) return D3DERR_INVALIDCALL;
    *surface = levels[level];
    this->AddRef();
    return D3D_OK;
  }
  HRESULT WINAPI LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override {
    if (level >= levels.size()) return D3DERR_INVALIDCALL;
    return levels[level]->LockRect(lockedRect, rect, flags);
  }
  HRESULT WINAPI UnlockRect(UINT level) override {
    if (level >= levels.size()) return D3DERR_INVALIDCALL;
    return levels[level]->UnlockRect();
  }
  HRESULT WINAPI AddDirtyRect(const RECT*) override { return D3D_OK; }

  DWORD lod = 0;
  std::vector<Surface*> levels;
};

// Vertex and index buffers: plain bytes in memory. `Desc` is D3DVERTEXBUFFER_DESC or
// D3DINDEXBUFFER_DESC.
template <class Interface, class Device, class Desc>
struct DeviceBuffer : DeviceResource<Interface, Device> {
  DeviceBuffer(Device* owner, const Desc& description)
      : DeviceResource<Interface, Device>(owner, description.Pool), desc(description), bytes(description.Size) {}

  // The bytes are about to be handed out for writing.
  virtual void BytesChanging() {}

  D3DRESOURCETYPE WINAPI GetType() override { return desc.Type; }
  HRESULT WINAPI Lock(UINT offset, UINT size, BYTE** data, DWORD) override {
    if (!data || offset > bytes.size()) return D3DERR_INVALIDCALL;
    if (size != 0 && size > bytes.size() - offset) return D3DERR_INVALIDCALL;
    BytesChanging();
    *data = bytes.data() + offset;
    return D3D_OK;
  }
  HRESULT WINAPI Unlock() override { return D3D_OK; }
  HRESULT WINAPI GetDesc(Desc* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
  }

  Desc desc;
  std::vector<uint8_t> bytes;
};
