// Surfaces, textures, vertex and index buffers of the OpenGL device.
#include <algorithm>
#include <cstring>

#include "platform/d3d8/gl/gl_objects.h"
#include "platform/d3d8/pixel_formats.h"

GlDeviceCounters glCounters;

namespace {

HRESULT NoInterface(void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT GiveDevice(GlDevice* device, IDirect3DDevice8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = GlDeviceInterface(device);
  (*out)->AddRef();
  return D3D_OK;
}

bool RectInside(const RECT* rect, UINT width, UINT height) {
  return rect->left >= 0 && rect->top >= 0 && rect->left < rect->right && rect->top < rect->bottom &&
         UINT(rect->right) <= width && UINT(rect->bottom) <= height;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GlSurface

GlSurface::GlSurface(GlDevice* owner, IUnknown* holder, D3DFORMAT pixelFormat, UINT w, UINT h, DWORD surfaceUsage,
                     D3DPOOL surfacePool, bool isBackBuffer)
    : device(owner),
      container(holder),
      format(pixelFormat),
      width(w),
      height(h),
      usage(surfaceUsage),
      pool(surfacePool),
      backBuffer(isBackBuffer) {
  if (!backBuffer) pixels.assign(size_t(w) * h, format == D3DFMT_A8R8G8B8 ? 0u : 0xFF000000u);
}

HRESULT GlSurface::QueryInterface(REFIID, void** object) { return NoInterface(object); }
ULONG GlSurface::AddRef() { return container->AddRef(); }
ULONG GlSurface::Release() { return container->Release(); }
HRESULT GlSurface::GetDevice(IDirect3DDevice8** out) { return GiveDevice(device, out); }
HRESULT GlSurface::SetPrivateData(REFGUID, const void*, DWORD, DWORD) { return E_NOTIMPL; }
HRESULT GlSurface::GetPrivateData(REFGUID, void*, DWORD*) { return D3DERR_NOTFOUND; }
HRESULT GlSurface::FreePrivateData(REFGUID) { return D3DERR_NOTFOUND; }
HRESULT GlSurface::GetContainer(REFIID, void** out) { return NoInterface(out); }

HRESULT GlSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage;
  desc->Pool = pool;
  desc->Size = UINT(FormatBytes(format)) * width * height;
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = width;
  desc->Height = height;
  return D3D_OK;
}

HRESULT GlSurface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
  if (!lockedRect || locked) return D3DERR_INVALIDCALL;
  if (rect && !RectInside(rect, width, height)) return D3DERR_INVALIDCALL;
  GlDeviceFlush(device);
  if (backBuffer) {
    pixels.resize(size_t(width) * height);
    GlDeviceReadBackBuffer(device, pixels.data());
  }
  const int bytesPerPixel = FormatBytes(format);
  const size_t x = rect ? size_t(rect->left) : 0;
  const size_t y = rect ? size_t(rect->top) : 0;
  uint8_t* base;
  if (bytesPerPixel == 4) {
    base = reinterpret_cast<uint8_t*>(pixels.data());
  } else {
    packed.resize(pixels.size() * 2);
    for (size_t i = 0; i < pixels.size(); ++i) EncodePixel(format, pixels[i], &packed[i * 2]);
    base = packed.data();
  }
  lockedRect->Pitch = INT(width) * bytesPerPixel;
  lockedRect->pBits = base + (y * width + x) * size_t(bytesPerPixel);
  locked = true;
  lockedReadOnly = (flags & D3DLOCK_READONLY) != 0;
  return D3D_OK;
}

HRESULT GlSurface::UnlockRect() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  if (FormatBytes(format) == 2) {
    if (!lockedReadOnly) {
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = DecodePixel(format, &packed[i * 2]);
    }
    std::vector<uint8_t>().swap(packed);
  }
  if (format == D3DFMT_X8R8G8B8 && !lockedReadOnly) {
    for (uint32_t& p : pixels) p |= 0xFF000000u;  // X is no alpha: sampled as opaque
  }
  if (lockedReadOnly) return D3D_OK;
  if (backBuffer) {
    GlDeviceWriteBackBuffer(device, pixels.data());
  } else {
    dirty = true;
  }
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// GlTexture

GlTexture::GlTexture(GlDevice* owner, UINT width, UINT height, UINT levelCount, DWORD usage, D3DFORMAT format,
                     D3DPOOL texturePool)
    : device(owner), pool(texturePool) {
  UINT fullChain = 1;
  for (UINT size = std::max(width, height); size > 1; size /= 2) ++fullChain;
  if (levelCount == 0 || levelCount > fullChain) levelCount = fullChain;
  for (UINT i = 0; i < levelCount; ++i) {
    levels.push_back(new GlSurface(owner, this, format, std::max(1u, width >> i), std::max(1u, height >> i), usage,
                                   pool, false));
  }
  GlDeviceInterface(device)->AddRef();
  GlDeviceAddResource(device, this, pool);
}

GlTexture::~GlTexture() {
  Evict();
  for (GlSurface* level : levels) delete level;
  GlDeviceRemoveResource(device, this, pool);
  GlDeviceInterface(device)->Release();
}

void GlTexture::Evict() {
  if (name != 0) GL(DeleteTextures(1, &name));
  name = 0;
  magFilter = minFilter = wrapS = wrapT = baseLevel = 0;
  for (GlSurface* level : levels) level->dirty = true;
}

void GlTexture::Bind() {
  const bool created = name == 0;
  if (created) {
    GL(GenTextures(1, &name));
    GL(BindTexture(GL_TEXTURE_2D, name));
    GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels.size() - 1)));
  } else {
    GL(BindTexture(GL_TEXTURE_2D, name));
  }
  for (size_t i = 0; i < levels.size(); ++i) {
    GlSurface* level = levels[i];
    if (!level->dirty) continue;
    // Held as 0xAARRGGBB, which are the bytes B, G, R, A in memory.
    if (created) {
      GL(TexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA8, GLsizei(level->width), GLsizei(level->height), 0, GL_BGRA,
                    GL_UNSIGNED_BYTE, level->pixels.data()));
    } else {
      GL(TexSubImage2D(GL_TEXTURE_2D, GLint(i), 0, 0, GLsizei(level->width), GLsizei(level->height), GL_BGRA,
                       GL_UNSIGNED_BYTE, level->pixels.data()));
    }
    glCounters.textureBytes += level->pixels.size() * 4;
    level->dirty = false;
  }
}

HRESULT GlTexture::QueryInterface(REFIID, void** object) { return NoInterface(object); }
ULONG GlTexture::AddRef() { return ++references; }

ULONG GlTexture::Release() {
  ULONG left = --references;
  if (left == 0) {
    GlDeviceFlush(device);  // a batch may still read it
    delete this;
  }
  return left;
}

HRESULT GlTexture::GetDevice(IDirect3DDevice8** out) { return GiveDevice(device, out); }
HRESULT GlTexture::SetPrivateData(REFGUID, const void*, DWORD, DWORD) { return E_NOTIMPL; }
HRESULT GlTexture::GetPrivateData(REFGUID, void*, DWORD*) { return D3DERR_NOTFOUND; }
HRESULT GlTexture::FreePrivateData(REFGUID) { return D3DERR_NOTFOUND; }

DWORD GlTexture::SetPriority(DWORD newPriority) {
  DWORD old = priority;
  priority = newPriority;
  return old;
}

DWORD GlTexture::GetPriority() { return priority; }
void GlTexture::PreLoad() {}
D3DRESOURCETYPE GlTexture::GetType() { return D3DRTYPE_TEXTURE; }

DWORD GlTexture::SetLOD(DWORD newLod) {
  DWORD old = lod;
  if (pool == D3DPOOL_MANAGED) lod = std::min<DWORD>(newLod, DWORD(levels.size() - 1));
  return old;
}

DWORD GlTexture::GetLOD() { return lod; }
DWORD GlTexture::GetLevelCount() { return DWORD(levels.size()); }

HRESULT GlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[level]->GetDesc(desc);
}

HRESULT GlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  if (!surface || level >= levels.size()) return D3DERR_INVALIDCALL;
  *surface = levels[level];
  AddRef();
  return D3D_OK;
}

HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[level]->LockRect(lockedRect, rect, flags);
}

HRESULT GlTexture::UnlockRect(UINT level) {
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[level]->UnlockRect();
}

HRESULT GlTexture::AddDirtyRect(const RECT*) { return D3D_OK; }

// ---------------------------------------------------------------------------------------------
// Buffers

GLuint GlBuffer::Upload(GLenum target) {
  if (name == 0) GL(GenBuffers(1, &name));
  GL(BindBuffer(target, name));
  if (dirty) {
    GL(BufferData(target, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_DRAW));
    glCounters.vertexBytes += bytes.size();
    dirty = false;
  }
  return name;
}

void GlBuffer::Evict() {
  if (name != 0) GL(DeleteBuffers(1, &name));
  name = 0;
  dirty = true;
}

namespace {

HRESULT LockBytes(GlDevice* device, GlBuffer& buffer, UINT offset, UINT size, BYTE** data) {
  if (!data || offset > buffer.bytes.size()) return D3DERR_INVALIDCALL;
  if (size != 0 && size > buffer.bytes.size() - offset) return D3DERR_INVALIDCALL;
  GlDeviceFlush(device);
  *data = buffer.bytes.data() + offset;
  buffer.dirty = true;
  return D3D_OK;
}

}  // namespace

GlVertexBuffer::GlVertexBuffer(GlDevice* owner, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : device(owner), desc{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf} {
  buffer.bytes.assign(length, 0);
  GlDeviceInterface(device)->AddRef();
  GlDeviceAddResource(device, this, pool);
}

GlVertexBuffer::~GlVertexBuffer() {
  buffer.Evict();
  GlDeviceRemoveResource(device, this, desc.Pool);
  GlDeviceInterface(device)->Release();
}

HRESULT GlVertexBuffer::QueryInterface(REFIID, void** object) { return NoInterface(object); }
ULONG GlVertexBuffer::AddRef() { return ++references; }

ULONG GlVertexBuffer::Release() {
  ULONG left = --references;
  if (left == 0) delete this;
  return left;
}

HRESULT GlVertexBuffer::GetDevice(IDirect3DDevice8** out) { return GiveDevice(device, out); }
HRESULT GlVertexBuffer::SetPrivateData(REFGUID, const void*, DWORD, DWORD) { return E_NOTIMPL; }
HRESULT GlVertexBuffer::GetPrivateData(REFGUID, void*, DWORD*) { return D3DERR_NOTFOUND; }
HRESULT GlVertexBuffer::FreePrivateData(REFGUID) { return D3DERR_NOTFOUND; }

DWORD GlVertexBuffer::SetPriority(DWORD newPriority) {
  DWORD old = priority;
  priority = newPriority;
  return old;
}

DWORD GlVertexBuffer::GetPriority() { return priority; }
void GlVertexBuffer::PreLoad() {}
D3DRESOURCETYPE GlVertexBuffer::GetType() { return D3DRTYPE_VERTEXBUFFER; }

HRESULT GlVertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
  return LockBytes(device, buffer, offset, size, data);
}

HRESULT GlVertexBuffer::Unlock() { return D3D_OK; }

HRESULT GlVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = desc;
  return D3D_OK;
}

GlIndexBuffer::GlIndexBuffer(GlDevice* owner, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device(owner), desc{format, D3DRTYPE_INDEXBUFFER, usage, pool, length} {
  buffer.bytes.assign(length, 0);
  GlDeviceInterface(device)->AddRef();
  GlDeviceAddResource(device, this, pool);
}

GlIndexBuffer::~GlIndexBuffer() {
  buffer.Evict();
  GlDeviceRemoveResource(device, this, desc.Pool);
  GlDeviceInterface(device)->Release();
}

HRESULT GlIndexBuffer::QueryInterface(REFIID, void** object) { return NoInterface(object); }
ULONG GlIndexBuffer::AddRef() { return ++references; }

ULONG GlIndexBuffer::Release() {
  ULONG left = --references;
  if (left == 0) delete this;
  return left;
}

HRESULT GlIndexBuffer::GetDevice(IDirect3DDevice8** out) { return GiveDevice(device, out); }
HRESULT GlIndexBuffer::SetPrivateData(REFGUID, const void*, DWORD, DWORD) { return E_NOTIMPL; }
HRESULT GlIndexBuffer::GetPrivateData(REFGUID, void*, DWORD*) { return D3DERR_NOTFOUND; }
HRESULT GlIndexBuffer::FreePrivateData(REFGUID) { return D3DERR_NOTFOUND; }

DWORD GlIndexBuffer::SetPriority(DWORD newPriority) {
  DWORD old = priority;
  priority = newPriority;
  return old;
}

DWORD GlIndexBuffer::GetPriority() { return priority; }
void GlIndexBuffer::PreLoad() {}
D3DRESOURCETYPE GlIndexBuffer::GetType() { return D3DRTYPE_INDEXBUFFER; }

HRESULT GlIndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
  return LockBytes(device, buffer, offset, size, data);
}

HRESULT GlIndexBuffer::Unlock() { return D3D_OK; }

HRESULT GlIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = desc;
  return D3D_OK;
}
