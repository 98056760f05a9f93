// The OpenGL device's Clear and draws: streamed vertices of drawing from memory gathered into
// batches, and draws from vertex and index buffers.
#include "platform/d3d8/gl/gl_device_private.h"

void GlDevice::SetScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  // The GL call is skipped when the rectangle equals the cached one.
  if (cache.scissor[0] == x && cache.scissor[1] == y && cache.scissor[2] == width && cache.scissor[3] == height) return;
  GL(Scissor(x, y, width, height));
  cache.scissor[0] = x, cache.scissor[1] = y, cache.scissor[2] = width, cache.scissor[3] = height;
}

HRESULT GlDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
  // Depth or stencil clears need a depth buffer. A device that is not healthy accepts the call but
  // draws nothing.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && depthBits == 0) return D3DERR_INVALIDCALL;
  if (rectCount > 0 && !rects) return D3DERR_INVALIDCALL;
  if (health != kHealthy) return D3D_OK;
  // The batch is drawn first, since the clear colour and the scissor change below.
  Flush();
  // What a 16-bit target keeps of the colour, given exactly so that OpenGL rounds to it.
  QuantiseToFormat(parameters.BackBufferFormat, &color, 1);
  float c[4];
  ColorToFloats(color, c);
  GL(ClearColor(c[0], c[1], c[2], c[3]));
  // z is clamped to [0, 1], so 1.5 clears to 1.0.
  GL(ClearDepth(std::clamp(z, 0.0f, 1.0f)));
  GLbitfield mask = ((flags & D3DCLEAR_TARGET) ? GL_COLOR_BUFFER_BIT : 0) |
                    ((flags & D3DCLEAR_ZBUFFER) ? GL_DEPTH_BUFFER_BIT : 0);
  // glClear leaves depth untouched while the depth mask is off, so the mask is turned on and the
  // cache follows. The stencil value is ignored, as there is no stencil buffer.
  if (mask & GL_DEPTH_BUFFER_BIT && cache.depthMask != 1) {
    GL(DepthMask(GL_TRUE));
    cache.depthMask = 1;
  }
  // Each rectangle passes through PhysicalX and PhysicalY and is cut to the viewport and the back
  // buffer. With those mappings unchanged, a 640 x 480 viewport at (0, 0) and the rectangle (-10,
  // -10, 100, 50) clear (0, 0) to (100, 50) through a 100 x 50 scissor; an empty result clears
  // nothing.
  auto clearArea = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
    x1 = std::max<LONG>({PhysicalX(x1), PhysicalX(LONG(viewport.X)), 0});
    y1 = std::max<LONG>({PhysicalY(y1), PhysicalY(LONG(viewport.Y)), 0});
    x2 = std::min<LONG>({PhysicalX(x2), PhysicalX(LONG(viewport.X + viewport.Width)), LONG(placement.width)});
    y2 = std::min<LONG>({PhysicalY(y2), PhysicalY(LONG(viewport.Y + viewport.Height)), LONG(placement.height)});
    if (x1 >= x2 || y1 >= y2 || mask == 0) return;
    SetScissor(x1, y1, x2 - x1, y2 - y1);
    GL(Clear(mask));
  };
  if (rectCount == 0) {
    // With no rectangles the whole back buffer is cleared, still within the viewport.
    clearArea(0, 0, LONG(parameters.BackBufferWidth), LONG(parameters.BackBufferHeight));
  } else {
    for (DWORD i = 0; i < rectCount; ++i) clearArea(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  }
  stateDirty = true;  // the scissor
  return D3D_OK;
}

// Appends `bytes` to a stream ring at a multiple of `alignment`, starting the ring over (with new
// storage, so nothing waits for draws still reading the old) when it is full. Returns the offset.
size_t GlDevice::Stream(GLenum target, GLuint buffer, GLsizeiptr capacity, size_t* head, const void* data,
                        size_t bytes, size_t alignment) {
  // The head is rounded up to the alignment: head 100 with alignment 24 gives 120.
  size_t at = (*head + alignment - 1) / alignment * alignment;
  if (target == GL_ARRAY_BUFFER) {
    if (cache.arrayBuffer != buffer) GL(BindBuffer(GL_ARRAY_BUFFER, buffer));
    cache.arrayBuffer = buffer;
  } else {
    // The element-array binding belongs to the bound vertex array and has no cache entry, so it is
    // bound on every call.
    GL(BindBuffer(target, buffer));
  }
  if (at + bytes > size_t(capacity)) {
    GL(BufferData(target, capacity, nullptr, GL_STREAM_DRAW));
    at = 0;
  }
  GL(BufferSubData(target, GLintptr(at), GLsizeiptr(bytes), data));
  // Index bytes are counted here as well.
  glCounters.vertexBytes += bytes;
  *head = at + bytes;
  return at;
}

// Triangles drawn from memory join the batch when nothing they read has changed since its last
// draw: the sprites of a scene come one quad per call, and each costs a few OpenGL calls only
// where its state differs.
HRESULT GlDevice::DrawFromMemory(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
                                 UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexBase) {
  int needed = VertexCountFor(type, primitiveCount);
  VertexLayout layout = ParseFvf(fvf);
  if (needed < 0 || !layout.valid || !vertices || stride == 0) return D3DERR_INVALIDCALL;
  if (DrawsNothing(type, primitiveCount)) return D3D_OK;
  const size_t bytes = size_t(vertexCount) * stride;
  // A draw larger than half the ring is refused, so one draw always fits once the ring starts
  // over.
  if (bytes > size_t(kStreamVertexBytes) / 2) return D3DERR_INVALIDCALL;
  // The batch is drawn first when the new vertices cannot be indexed from its first vertex. That
  // happens with a different stride, a head off the stride grid, a head moved by other streaming,
  // a ring that would start over at 0, or indices that would pass half the index ring.
  if (!batch.empty() && (batchStride != stride || vertexHead % stride != 0 || vertexHead != batchVertexEnd ||
                         vertexHead + bytes > size_t(kStreamVertexBytes) ||
                         (batch.size() + 3 * primitiveCount) * 4 > size_t(kStreamIndexBytes) / 2)) {
    Flush();
  }
  // The offset is aligned to the stride, so it divides into whole vertices.
  const size_t at = Stream(GL_ARRAY_BUFFER, streamVertices, kStreamVertexBytes, &vertexHead, vertices, bytes, stride);
  if (batch.empty()) {
    batchFirstVertex = at / stride;
    batchStride = stride;
  }
  batchVertexEnd = vertexHead;
  // Indices count from the batch's first vertex. A batch from byte 2400 with stride 24 starts at
  // vertex 100, and a quad streamed at 2496 gets first = 104 - 100 = 4.
  const uint32_t first = uint32_t(at / stride - batchFirstVertex);
  bool ok = true;
  for (UINT p = 0; p < primitiveCount; ++p) {
    int corner[3];
    TriangleCorners(type, p, corner);
    uint32_t index[3];
    for (int k = 0; k < 3; ++k) {
      UINT i = UINT(corner[k]);
      if (indexData) {
        i = indexFormat == D3DFMT_INDEX32 ? static_cast<const uint32_t*>(indexData)[corner[k]]
                                          : static_cast<const uint16_t*>(indexData)[corner[k]];
        // The subtraction is unsigned, so an index below indexBase wraps to a large value and
        // fails the check below.
        i -= indexBase;
      }
      ok = ok && i < vertexCount;
      index[k] = first + i;
    }
    if (!ok) break;  // as the software device: the triangles up to the first index outside
    batch.insert(batch.end(), index, index + 3);
  }
  return ok ? D3D_OK : D3DERR_INVALIDCALL;
}

void GlDevice::Flush() {
  if (batch.empty()) return;
  ApplyState();
  // The vertex pointers start at the batch's first vertex, so batch index 0 reaches it.
  BindVertices(streamVertices, batchFirstVertex * batchStride, batchStride, ParseFvf(fvf));
  // Indices are four bytes, streamed at four-byte alignment; the returned offset is the
  // element-array offset for DrawElements.
  const size_t at = Stream(GL_ELEMENT_ARRAY_BUFFER, streamIndices, kStreamIndexBytes, &indexHead, batch.data(),
                           batch.size() * 4, 4);
  GL(DrawElements(GL_TRIANGLES, GLsizei(batch.size()), GL_UNSIGNED_INT, reinterpret_cast<const void*>(at)));
  batch.clear();
}

void DrawPending(GlDevice* device) {
  // A null device is ignored.
  if (device) device->Flush();
}

static GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
  // Strips and fans map to their GL modes, and every other type draws as a triangle list.
  return type == D3DPT_TRIANGLESTRIP ? GL_TRIANGLE_STRIP : type == D3DPT_TRIANGLEFAN ? GL_TRIANGLE_FAN : GL_TRIANGLES;
}

void GlDevice::BindStream(const VertexLayout& layout) {
  // Triangles batched from memory are drawn before the stream's buffer takes over the array
  // binding. Upload returns the name of the buffer holding the stream's data, and the cache
  // records it as the array binding.
  Flush();
  ApplyState();
  const GLuint name = stream->Upload(GL_ARRAY_BUFFER);
  cache.arrayBuffer = name;
  BindVertices(name, 0, streamStride, layout);
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  int count = VertexCountFor(type, primitiveCount);
  VertexLayout layout = ParseFvf(fvf);
  if (!layout.valid || !StreamHolds(startVertex, count)) return D3DERR_INVALIDCALL;
  if (DrawsNothing(type, primitiveCount)) return D3D_OK;
  BindStream(layout);
  GL(DrawArrays(PrimitiveMode(type), GLint(startVertex), count));
  return D3D_OK;
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                       UINT primitiveCount) {
  int count = VertexCountFor(type, primitiveCount);
  VertexLayout layout = ParseFvf(fvf);
  if (!layout.valid || !BuffersHold(minIndex, vertexCount, startIndex, count)) return D3DERR_INVALIDCALL;
  const size_t indexSize = IndexSize();
  if (DrawsNothing(type, primitiveCount)) return D3D_OK;
  BindStream(layout);
  indices->Upload(GL_ELEMENT_ARRAY_BUFFER);
  // 4-byte indices select GL_UNSIGNED_INT and the others GL_UNSIGNED_SHORT. The start becomes a
  // byte offset, so startIndex 6 with 2-byte indices gives 12, and baseVertexIndex is added to
  // each index.
  GL(DrawElementsBaseVertex(PrimitiveMode(type), count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(size_t(startIndex) * indexSize), GLint(baseVertexIndex)));
  return D3D_OK;
}
