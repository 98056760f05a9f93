// Creating the software device's resources, and counting those a reset must see released.
#include "platform/d3d8/soft/soft_device.h"

// Creates textures, vertex buffers and index buffers after checking their arguments. Each create
// clears the caller's out pointer before validating, so any refused call leaves it null. A pair of
// hooks keeps a count of resources in the default pool, raising it as one is added and lowering it
// as one is removed, so that a reset can see whether any are still alive.
HRESULT SoftDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture8** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // Sides of zero or beyond 4096 are refused, and so is any format that is not a colour format.
  if (width == 0 || height == 0 || width > 4096 || height > 4096 || !IsColorFormat(format)) return D3DERR_INVALIDCALL;
  if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  *texture = new SoftTexture(this, width, height, levels, usage, format, pool);
  return D3D_OK;
}

HRESULT SoftDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD vertexFormat, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0) return D3DERR_INVALIDCALL;
  *buffer = new SoftVertexBuffer(this, D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, vertexFormat});
  return D3D_OK;
}

HRESULT SoftDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Only 16-bit and 32-bit indices are taken.
  if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  *buffer = new SoftIndexBuffer(this, D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
  return D3D_OK;
}

void DeviceAddResource(SoftDevice* device, IUnknown*, D3DPOOL pool) {
  // Only default-pool resources are counted; resources in other pools never change the count.
  if (pool == D3DPOOL_DEFAULT) ++device->defaultPoolResources;
}

void DeviceRemoveResource(SoftDevice* device, IUnknown*, D3DPOOL pool) {
  if (pool == D3DPOOL_DEFAULT) --device->defaultPoolResources;
}

IDirect3DDevice8* DeviceInterface(SoftDevice* device) { return device; }
