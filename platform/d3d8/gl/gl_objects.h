// The COM objects of the OpenGL device: where the shared objects (resource_objects.h) keep their
// pixels and bytes on this device, and how they reach the GPU. Private to platform/d3d8/gl.
#pragma once
#include <d3d8.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/resource_objects.h"

struct GlDevice;

// Every OpenGL call goes through GL(...), so that the benchmark can count them.
extern GlDeviceCounters glCounters;
#define GL(call) (++glCounters.calls, gl##call)

// The hooks of the shared resource objects (see resource_objects.h). DrawPending draws what the
// device has gathered into its batch, before anything changes what it reads.
void DrawPending(GlDevice* device);
IDirect3DDevice8* DeviceInterface(GlDevice* device);
void DeviceAddResource(GlDevice* device, IUnknown* resource, D3DPOOL pool);
void DeviceRemoveResource(GlDevice* device, IUnknown* resource, D3DPOOL pool);

// A texture level or the back buffer. A level keeps its pixels in system memory as 0xAARRGGBB
// (the managed pool's copy, re-uploaded after a reset); the back buffer's pixels are read from
// the GPU when it is locked and written back when it is unlocked.
struct GlSurface final : DeviceSurface<GlDevice> {
  GlSurface(GlDevice* device, IUnknown* container, D3DFORMAT format, UINT width, UINT height, DWORD usage,
            D3DPOOL pool, bool backBuffer = false);

  uint32_t* PixelsToLock(bool readOnly) override;
  void PixelsUnlocked(bool readOnly) override;

  bool backBuffer;
  std::vector<uint32_t> pixels;
  bool dirty = true;  // changed since it was last uploaded
};

struct GlTexture final : DeviceTexture<GlDevice, GlSurface> {
  GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~GlTexture() override;

  // Makes the GPU's copy current (creating it after a reset) and binds it to unit 0.
  void Bind();
  // Forgets the GPU's copy; the next Bind uploads the levels again.
  void Evict();

  GLuint name = 0;
  // Sampler state last given to the texture object, so that an unchanged draw sets none.
  GLint magFilter = 0, minFilter = 0, wrapS = 0, wrapT = 0, baseLevel = 0;
};

// Vertex and index buffers: bytes in system memory, copied into a GL buffer when first drawn
// after a change.
template <class Interface, class Desc>
struct GlBuffer : DeviceBuffer<Interface, GlDevice, Desc> {
  using DeviceBuffer<Interface, GlDevice, Desc>::DeviceBuffer;
  ~GlBuffer() override { Evict(); }

  void BytesChanging() override {
    DrawPending(this->device);
    dirty = true;
  }
  // The GL buffer, current, bound to `target`.
  GLuint Upload(GLenum target) {
    if (name == 0) GL(GenBuffers(1, &name));
    GL(BindBuffer(target, name));
    if (dirty) {
      GL(BufferData(target, GLsizeiptr(this->bytes.size()), this->bytes.data(), GL_STATIC_DRAW));
      glCounters.vertexBytes += this->bytes.size();
      dirty = false;
    }
    return name;
  }
  void Evict() {
    if (name != 0) GL(DeleteBuffers(1, &name));
    name = 0;
    dirty = true;
  }

  GLuint name = 0;
  bool dirty = true;
};

struct GlVertexBuffer final : GlBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC> {
  using GlBuffer::GlBuffer;
};

struct GlIndexBuffer final : GlBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC> {
  using GlBuffer::GlBuffer;
};

// The back buffer's pixels, read from the GPU (rows top first, 0xAARRGGBB), and written back.
void GlDeviceReadBackBuffer(GlDevice* device, uint32_t* pixels);
void GlDeviceWriteBackBuffer(GlDevice* device, const uint32_t* pixels);

// The shader program of the device's fixed-function pipeline, with its state block at binding 0.
GLuint GlBuildProgram(char* why, size_t whySize);
