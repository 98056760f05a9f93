/*
 * Gives a built mesh its Direct3D 8 buffers. It records the format and stride on the mesh, creates
 * a vertex buffer and, when the mesh has an index list, a 16-bit index buffer, then copies the CPU
 * arrays in. Without a device, only the format and stride are set.
 */
#include "data/mesh_buffers.h"

#include <cstdint>
#include <cstring>

#include "data/mesh.h"
#include "draw/quads.h"
#include "render/device.h"

namespace {

void FillVertexBuffer(IDirect3DVertexBuffer8* buffer, const Mesh& mesh) {
  BYTE* data = nullptr;
  // Offset and size 0 lock the whole buffer; a failed lock leaves it unfilled.
  if (buffer->Lock(0, 0, &data, 0) != D3D_OK || data == nullptr) return;
  // A raw copy works because MeshVertex matches the 32-byte stride of kMeshVertexFormat.
  std::memcpy(data, mesh.vertices, sizeof(MeshVertex) * size_t(mesh.vertexCount));
  buffer->Unlock();
}

void FillIndexBuffer(IDirect3DIndexBuffer8* buffer, const Mesh& mesh) {
  BYTE* data = nullptr;
  if (buffer->Lock(0, 0, &data, 0) != D3D_OK || data == nullptr) return;
  int count = 3 * mesh.faceCount;
  for (int k = 0; k < count; k++) {
    // BuildSmooth refuses meshes beyond 65536 vertices, so every index fits in 0..65535.
    uint16_t index = uint16_t(mesh.indices[k]);
    std::memcpy(data + 2 * k, &index, sizeof index);
  }
  buffer->Unlock();
}

}  // namespace

void CreateMeshBuffers(Mesh* mesh, DWORD format) {
  mesh->vertexFormat = format;
  mesh->vertexStride = short(VertexStride(format));
  if (device == nullptr) return;
  // Flat meshes hold 3 * faceCount vertices, smooth ones vertexCount: both are vertexCount.
  UINT vertexBytes = UINT(mesh->vertexStride) * UINT(mesh->vertexCount);
  if (device->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, format, D3DPOOL_MANAGED,
                                 &mesh->vertexBuffer) != D3D_OK) {
    mesh->vertexBuffer = nullptr;
  }
  if (mesh->indices != nullptr &&
      device->CreateIndexBuffer(UINT(mesh->faceCount) * 3 * 2, D3DUSAGE_WRITEONLY,
                                D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                &mesh->indexBuffer) != D3D_OK) {
    mesh->indexBuffer = nullptr;
  }
  if (mesh->vertexBuffer != nullptr) FillVertexBuffer(mesh->vertexBuffer, *mesh);
  if (mesh->indexBuffer != nullptr) FillIndexBuffer(mesh->indexBuffer, *mesh);
}
