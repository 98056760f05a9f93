// The COM objects of the OpenGL device and what they share. Private to platform/d3d8/gl.
#pragma once
#include <d3d8.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/gl/gl_device.h"

struct GlDevice;

// Every OpenGL call goes through GL(...), so that the benchmark can count them.
extern GlDeviceCounters glCounters;
#define GL(call) (++glCounters.calls, gl##call)

// Draws what the device has gathered into its batch, before anything changes what it reads.
void GlDeviceFlush(GlDevice* device);
IDirect3DDevice8* GlDeviceInterface(GlDevice* device);
void GlDeviceAddResource(GlDevice* device, IUnknown* resource, D3DPOOL pool);
void GlDeviceRemoveResource(GlDevice* device, IUnknown* resource, D3DPOOL pool);

// A texture level or the back buffer. A level keeps its pixels in system memory as 0xAARRGGBB
// (the managed pool's copy, re-uploaded after a reset); the back buffer's pixels are read from
// the GPU when it is locked and written back when it is unlocked.
struct GlSurface final : IDirect3DSurface8 {
  GlSurface(GlDevice* device, IUnknown* container, D3DFORMAT format, UINT width, UINT height, DWORD usage,
            D3DPOOL pool, bool backBuffer);

  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override;
  ULONG WINAPI AddRef() override;
  ULONG WINAPI Release() override;
  HRESULT WINAPI GetDevice(IDirect3DDevice8** device) override;
  HRESULT WINAPI SetPrivateData(REFGUID guid, const void* data, DWORD dataSize, DWORD flags) override;
  HRESULT WINAPI GetPrivateData(REFGUID guid, void* data, DWORD* dataSize) override;
  HRESULT WINAPI FreePrivateData(REFGUID guid) override;
  HRESULT WINAPI GetContainer(REFIID riid, void** container) override;
  HRESULT WINAPI GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT WINAPI LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT WINAPI UnlockRect() override;

  GlDevice* device;
  IUnknown* container;
  D3DFORMAT format;
  UINT width;
  UINT height;
  DWORD usage;
  D3DPOOL pool;
  bool backBuffer;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> packed;  // the format's own bytes while a 16-bit surface is locked
  bool locked = false;
  bool lockedReadOnly = false;
  bool dirty = true;  // changed since it was last uploaded
};

struct GlTexture final : IDirect3DTexture8 {
  GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~GlTexture();

  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override;
  ULONG WINAPI AddRef() override;
  ULONG WINAPI Release() override;
  HRESULT WINAPI GetDevice(IDirect3DDevice8** device) override;
  HRESULT WINAPI SetPrivateData(REFGUID guid, const void* data, DWORD dataSize, DWORD flags) override;
  HRESULT WINAPI GetPrivateData(REFGUID guid, void* data, DWORD* dataSize) override;
  HRESULT WINAPI FreePrivateData(REFGUID guid) override;
  DWORD WINAPI SetPriority(DWORD priority) override;
  DWORD WINAPI GetPriority() override;
  void WINAPI PreLoad() override;
  D3DRESOURCETYPE WINAPI GetType() override;
  DWORD WINAPI SetLOD(DWORD lod) override;
  DWORD WINAPI GetLOD() override;
  DWORD WINAPI GetLevelCount() override;
  HRESULT WINAPI GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT WINAPI GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT WINAPI LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT WINAPI UnlockRect(UINT level) override;
  HRESULT WINAPI AddDirtyRect(const RECT* dirtyRect) override;

  // Makes the GPU's copy current (creating it after a reset) and binds it to unit 0.
  void Bind();
  // Forgets the GPU's copy; the next Bind uploads the levels again.
  void Evict();

  ULONG references = 1;
  GlDevice* device;
  D3DPOOL pool;
  DWORD priority = 0;
  DWORD lod = 0;
  std::vector<GlSurface*> levels;
  GLuint name = 0;
  // Sampler state last given to the texture object, so that an unchanged draw sets none.
  GLint magFilter = 0, minFilter = 0, wrapS = 0, wrapT = 0, baseLevel = 0;
};

// Vertex and index buffers: bytes in system memory, copied into a GL buffer when first drawn
// after a change.
struct GlBuffer {
  std::vector<uint8_t> bytes;
  GLuint name = 0;
  bool dirty = true;
  // The GL buffer, current, bound to `target`.
  GLuint Upload(GLenum target);
  void Evict();
};

struct GlVertexBuffer final : IDirect3DVertexBuffer8 {
  GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  ~GlVertexBuffer();

  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override;
  ULONG WINAPI AddRef() override;
  ULONG WINAPI Release() override;
  HRESULT WINAPI GetDevice(IDirect3DDevice8** device) override;
  HRESULT WINAPI SetPrivateData(REFGUID guid, const void* data, DWORD dataSize, DWORD flags) override;
  HRESULT WINAPI GetPrivateData(REFGUID guid, void* data, DWORD* dataSize) override;
  HRESULT WINAPI FreePrivateData(REFGUID guid) override;
  DWORD WINAPI SetPriority(DWORD priority) override;
  DWORD WINAPI GetPriority() override;
  void WINAPI PreLoad() override;
  D3DRESOURCETYPE WINAPI GetType() override;
  HRESULT WINAPI Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
  HRESULT WINAPI Unlock() override;
  HRESULT WINAPI GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

  ULONG references = 1;
  GlDevice* device;
  D3DVERTEXBUFFER_DESC desc;
  DWORD priority = 0;
  GlBuffer buffer;
};

struct GlIndexBuffer final : IDirect3DIndexBuffer8 {
  GlIndexBuffer(GlDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~GlIndexBuffer();

  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override;
  ULONG WINAPI AddRef() override;
  ULONG WINAPI Release() override;
  HRESULT WINAPI GetDevice(IDirect3DDevice8** device) override;
  HRESULT WINAPI SetPrivateData(REFGUID guid, const void* data, DWORD dataSize, DWORD flags) override;
  HRESULT WINAPI GetPrivateData(REFGUID guid, void* data, DWORD* dataSize) override;
  HRESULT WINAPI FreePrivateData(REFGUID guid) override;
  DWORD WINAPI SetPriority(DWORD priority) override;
  DWORD WINAPI GetPriority() override;
  void WINAPI PreLoad() override;
  D3DRESOURCETYPE WINAPI GetType() override;
  HRESULT WINAPI Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
  HRESULT WINAPI Unlock() override;
  HRESULT WINAPI GetDesc(D3DINDEXBUFFER_DESC* desc) override;

  ULONG references = 1;
  GlDevice* device;
  D3DINDEXBUFFER_DESC desc;
  DWORD priority = 0;
  GlBuffer buffer;
};

// The back buffer's pixels, read from the GPU (rows top first, 0xAARRGGBB), and written back.
void GlDeviceReadBackBuffer(GlDevice* device, uint32_t* pixels);
void GlDeviceWriteBackBuffer(GlDevice* device, const uint32_t* pixels);

// The shader program of the device's fixed-function pipeline, with its state block at binding 0.
GLuint GlBuildProgram(char* why, size_t whySize);
