// Drawing on the software device: the vertex stage, clears and draws, recorded for the frame.
#include <algorithm>
#include <cstring>

#include "platform/d3d8/soft/soft_device.h"
#include "platform/d3d8/soft/software_device.h"

namespace {

// Unpacks a D3DCOLOR's A8R8G8B8 channels into floats from 0 to 255: 0x80FF4000 gives a 128, r 255,
// g 64, b 0.
void SetColor(RasterVertex& v, uint32_t c) {
  v.a = float(c >> 24);
  v.r = float((c >> 16) & 255);
  v.g = float((c >> 8) & 255);
  v.b = float(c & 255);
}

static_assert(kMaxSpanWidth >= kMaxBackBufferSide, "a back buffer's row is one span");

// Moves pre-transformed screen positions given for the asked-for size onto the placement.
void ScalePretransformed(RasterVertex* vertices, UINT count, const BackBufferPlacement& placement,
                         UINT logicalWidth, UINT logicalHeight) {
  // Nothing moves when the picture fills the back buffer at exactly the asked-for size.
  if (placement.pictureX == 0 && placement.pictureY == 0 && UINT(placement.pictureWidth) == logicalWidth &&
      UINT(placement.pictureHeight) == logicalHeight) {
    return;
  }
  // Each axis scales by its own factor, and the picture's corner is then added. Asked for 640 x
  // 480 with a 1280 x 960 picture placed at (160, 0), sx is 2, so x = 100 lands at 160 + 200 =
  // 360.
  const float sx = float(placement.pictureWidth) / float(logicalWidth);
  const float sy = float(placement.pictureHeight) / float(logicalHeight);
  for (UINT i = 0; i < count; ++i) {
    vertices[i].x = float(placement.pictureX) + vertices[i].x * sx;
    vertices[i].y = float(placement.pictureY) + vertices[i].y * sy;
  }
}

}  // namespace

HRESULT SoftDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
  // Depth clears need a depth buffer that is both present and bound. The stencil value is never
  // read.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && (depthBits == 0 || !depthBound)) return D3DERR_INVALIDCALL;
  if (rectCount > 0 && !rects) return D3DERR_INVALIDCALL;
  // An unhealthy device, or a frame nobody will see, still reports success, but only after the
  // argument checks so bad calls keep failing.
  if (health != kHealthy || unseen) return D3D_OK;
  // Held draws are recorded first, so that in the frame's record they stay before the clear, as
  // they were called.
  DrawHeld(-1);
  const uint32_t depthMax = depthBits >= 32 ? 0xFFFFFFFFu : (1u << depthBits) - 1u;
  // z is clamped to 0..1 and rounded onto the depth range. With 24 bits, depthMax is 16777215, and
  // z = 0.5 gives 8388607.5 + 0.5, truncated to 8388608.
  const uint32_t depthValue = uint32_t(double(std::clamp(z, 0.0f, 1.0f)) * double(depthMax) + 0.5);
  const SoftSurface& surface = *Target();
  // The colour is cut to what the target's format holds, so a 16-bit target is cleared to the
  // value it can store.
  QuantiseToFormat(surface.format, &color, 1);
  // Maps the rectangle and the viewport through TargetX/TargetY, then keeps their overlap within
  // the surface. Each edge takes the tightest bound, and an empty result records nothing.
  auto clearArea = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
    x1 = std::max<LONG>({TargetX(x1), TargetX(LONG(viewport.X)), 0});
    y1 = std::max<LONG>({TargetY(y1), TargetY(LONG(viewport.Y)), 0});
    x2 = std::min<LONG>({TargetX(x2), TargetX(LONG(viewport.X + viewport.Width)), LONG(surface.width)});
    y2 = std::min<LONG>({TargetY(y2), TargetY(LONG(viewport.Y + viewport.Height)), LONG(surface.height)});
    if (x1 < x2 && y1 < y2) RecordClear(RECT{x1, y1, x2, y2}, flags, color, depthValue);
  };
  UINT width, height;
  TargetSize(&width, &height);
  if (rectCount == 0) {
    // With no rectangles the whole target size is cleared, still clipped to the viewport.
    clearArea(0, 0, LONG(width), LONG(height));
  } else {
    for (DWORD i = 0; i < rectCount; ++i) clearArea(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  }
  // Outside a scene the clear is drawn at once instead of waiting for EndScene.
  if (!inScene) DrawFrame();
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// The vertex stage

// Lighting without lights: what remains of the fixed-function lighting equation is the ambient
// light times the ambient colour plus the emissive colour; alpha comes from the diffuse source.
void SoftDevice::LightVertex(RasterVertex& v, const uint8_t* vertex, const VertexLayout& layout) const {
  // With D3DRS_COLORVERTEX off, every source is the material. Otherwise the source's render state
  // picks the vertex's diffuse or specular colour, and falls back to the material when the vertex
  // has no such colour.
  auto source = [&](D3DRENDERSTATETYPE state, const D3DCOLORVALUE& fromMaterial) {
    DWORD which = renderStates[D3DRS_COLORVERTEX] ? renderStates[state] : DWORD(D3DMCS_MATERIAL);
    int offset = which == D3DMCS_COLOR1 ? layout.diffuse : which == D3DMCS_COLOR2 ? layout.specular : -1;
    if (which == D3DMCS_MATERIAL || offset < 0) return fromMaterial;
    uint32_t c;
    std::memcpy(&c, vertex + offset, 4);
    return D3DCOLORVALUE{float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f,
                         float(c >> 24) / 255.0f};
  };
  D3DCOLORVALUE ambient = source(D3DRS_AMBIENTMATERIALSOURCE, material.Ambient);
  D3DCOLORVALUE emissive = source(D3DRS_EMISSIVEMATERIALSOURCE, material.Emissive);
  D3DCOLORVALUE diffuse = source(D3DRS_DIFFUSEMATERIALSOURCE, material.Diffuse);
  uint32_t light = renderStates[D3DRS_AMBIENT];
  // Ambient material times ambient light (0..255) plus emissive scaled to 255, clamped. Ambient
  // 0.5 under light 200 with emissive 0.1 gives 100 + 25.5 = 125.5.
  auto channel = [](float a, uint32_t lightChannel, float e) {
    return std::clamp(a * float(lightChannel) + e * 255.0f, 0.0f, 255.0f);
  };
  v.r = channel(ambient.r, (light >> 16) & 255, emissive.r);
  v.g = channel(ambient.g, (light >> 8) & 255, emissive.g);
  v.b = channel(ambient.b, light & 255, emissive.b);
  v.a = std::clamp(diffuse.a * 255.0f, 0.0f, 255.0f);
}

RasterVertex SoftDevice::FetchVertex(const uint8_t* vertex, const VertexLayout& layout, const D3DMATRIX& m,
                                     const D3DMATRIX* textureTransform) const {
  // w defaults to 1. Pretransformed vertices carry four floats (x, y, z, rhw), the others carry
  // three.
  float p[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  std::memcpy(p, vertex, layout.pretransformed ? 16 : 12);
  RasterVertex v;
  if (layout.pretransformed) {
    v.x = p[0];
    v.y = p[1];
    v.z = p[2];
    v.w = p[3];
  } else {
    // The row vector (x, y, z, 1) times world·view·projection, giving clip-space coordinates with
    // no divide by w here.
    v.x = p[0] * m._11 + p[1] * m._21 + p[2] * m._31 + m._41;
    v.y = p[0] * m._12 + p[1] * m._22 + p[2] * m._32 + m._42;
    v.z = p[0] * m._13 + p[1] * m._23 + p[2] * m._33 + m._43;
    v.w = p[0] * m._14 + p[1] * m._24 + p[2] * m._34 + m._44;
  }
  // A vertex without a diffuse colour is opaque white.
  uint32_t diffuse = 0xFFFFFFFF;
  if (layout.diffuse >= 0) std::memcpy(&diffuse, vertex + layout.diffuse, 4);
  SetColor(v, diffuse);
  // Lighting overwrites the fetched colour, and only for vertices that are not pretransformed.
  if (renderStates[D3DRS_LIGHTING] && !layout.pretransformed) LightVertex(v, vertex, layout);
  v.u = v.v = 0.0f;
  // Only the low 16 bits of stage 0's D3DTSS_TEXCOORDINDEX choose the coordinate set. A set the
  // vertex lacks leaves u and v at 0.
  int set = int(stageStates[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
  if (set < layout.texCount) {
    float uv[2];
    std::memcpy(uv, vertex + layout.texCoords[set], 8);
    v.u = uv[0];
    v.v = uv[1];
  }
  if (textureTransform) {
    // Two coordinates travel as (u, v, 1, 0), so the third row carries the translation.
    const D3DMATRIX& t = *textureTransform;
    float u = v.u, w = v.v;
    v.u = u * t._11 + w * t._21 + t._31;
    v.v = u * t._12 + w * t._22 + t._32;
  }
  return v;
}

void SoftDevice::BuildRasterState(bool pretransformed) {
  RasterState& s = raster;
  SoftSurface& surface = *Target();
  s.target.pixels = surface.Pixels();
  s.target.pitch = int(surface.width);
  s.target.width = int(surface.width);
  s.target.height = int(surface.height);
  s.target.hasAlpha = surface.format == D3DFMT_A8R8G8B8;
  // The depth pointer is null when the device has no depth bits or its depth buffer is unbound.
  s.target.depth = depthBits && depthBound ? depth.get() : nullptr;
  s.target.depthPitch = int(backBuffer->width);  // the depth buffer's rows, at least as long as the target's
  // The largest depth value for the bit count: 16 bits give 0xFFFF, 32 give 0xFFFFFFFF, none give
  // 0.
  s.target.depthMax = depthBits >= 32 ? 0xFFFFFFFFu : depthBits ? (1u << depthBits) - 1u : 0u;
  s.viewportX = int(TargetX(LONG(viewport.X)));
  s.viewportY = int(TargetY(LONG(viewport.Y)));
  // The width and height come from the mapped edges, so a scaled placement stretches the viewport
  // with the picture.
  s.viewportWidth = int(TargetX(LONG(viewport.X + viewport.Width))) - s.viewportX;
  s.viewportHeight = int(TargetY(LONG(viewport.Y + viewport.Height))) - s.viewportY;
  s.minZ = viewport.MinZ;
  s.maxZ = viewport.MaxZ;
  s.pretransformed = pretransformed;
  s.cullMode = renderStates[D3DRS_CULLMODE];
  s.flatShading = renderStates[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  s.depthTest = renderStates[D3DRS_ZENABLE] != D3DZB_FALSE;
  s.depthFunc = renderStates[D3DRS_ZFUNC];
  s.depthWrite = renderStates[D3DRS_ZWRITEENABLE] != FALSE;
  s.alphaTest = renderStates[D3DRS_ALPHATESTENABLE] != FALSE;
  s.alphaFunc = renderStates[D3DRS_ALPHAFUNC];
  s.alphaRef = renderStates[D3DRS_ALPHAREF];
  s.blend = renderStates[D3DRS_ALPHABLENDENABLE] != FALSE;
  s.srcBlend = renderStates[D3DRS_SRCBLEND];
  s.destBlend = renderStates[D3DRS_DESTBLEND];
  s.blendOp = renderStates[D3DRS_BLENDOP];
  const DWORD* stage = stageStates[0];
  SoftTexture* texture = static_cast<SoftTexture*>(static_cast<IDirect3DTexture8*>(textures[0]));
  if (texture) texture->FindVisibleColumnsOfLevels();
  s.texture = texture ? &texture->raster : nullptr;
  s.colorOp = stage[D3DTSS_COLOROP];
  s.colorArg1 = stage[D3DTSS_COLORARG1];
  s.colorArg2 = stage[D3DTSS_COLORARG2];
  s.alphaOp = stage[D3DTSS_ALPHAOP];
  s.alphaArg1 = stage[D3DTSS_ALPHAARG1];
  s.alphaArg2 = stage[D3DTSS_ALPHAARG2];
  s.textureFactor = renderStates[D3DRS_TEXTUREFACTOR];
  s.magFilter = stage[D3DTSS_MAGFILTER];
  // Point sampling keeps texels exact where a texel is a pixel of the drawing space; on a back
  // buffer larger than that space it would blow each texel up into a block, so it magnifies
  // smoothly instead, as the picture looks scaled by the screen.
  if (s.magFilter == D3DTEXF_POINT && placement.pictureWidth > int(parameters.BackBufferWidth)) {
    s.magFilter = D3DTEXF_LINEAR;
  }
  s.minFilter = stage[D3DTSS_MINFILTER];
  s.mipFilter = stage[D3DTSS_MIPFILTER];
  s.addressU = stage[D3DTSS_ADDRESSU];
  s.addressV = stage[D3DTSS_ADDRESSV];
  s.mipLodBias = BitsFloat(stage[D3DTSS_MIPMAPLODBIAS]);
  // Takes the larger of the stage's D3DTSS_MAXMIPLEVEL and the texture's lod, so the more
  // restrictive of the two limits applies.
  s.maxMipLevel = std::max(stage[D3DTSS_MAXMIPLEVEL], texture ? texture->lod : 0u);
}

HRESULT SoftDevice::DrawFromMemory(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
                                     UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexBase) {
  // A negative count means a primitive type that cannot be drawn.
  int needed = VertexCountFor(type, primitiveCount);
  VertexLayout layout = ParseFvf(fvf);
  if (needed < 0 || !layout.valid || !vertices || stride == 0) return D3DERR_INVALIDCALL;
  // Checked after the validation above, so an empty or unseen draw succeeds only when its
  // arguments are good.
  if (DrawsNothing(type, primitiveCount) || unseen) return D3D_OK;

  D3DMATRIX combined = MultiplyMatrices(MultiplyMatrices(world, view), projection);
  const D3DMATRIX* textureTransform = nullptr;
  // Any count of coordinates in the low byte other than D3DTTFF_DISABLE applies stage 0's texture
  // matrix.
  if ((stageStates[0][D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF) != D3DTTFF_DISABLE) textureTransform = &textureMatrices[0];
  // The buffer only grows, so a smaller draw reuses the memory of an earlier one.
  if (transformed.size() < vertexCount) transformed.resize(vertexCount);
  for (UINT i = 0; i < vertexCount; ++i) {
    // Every vertex in the range is fetched, including any that no index uses.
    transformed[i] = FetchVertex(vertices + size_t(i) * stride, layout, combined, textureTransform);
  }
  // Screen positions given for the asked-for back-buffer size are moved onto the picture's
  // placement. A texture target takes them as they are.
  if (layout.pretransformed && !target) ScalePretransformed(transformed.data(), vertexCount, placement,
                                                 parameters.BackBufferWidth, parameters.BackBufferHeight);
  BuildRasterState(layout.pretransformed);
  // RasterBegin must run before Holdable, which reads context.shadeIntoTarget set from `raster`.
  RasterBegin(context, raster);
  // A false result still keeps the triangles assembled before the bad index. They are held or
  // recorded, and the call then reports D3DERR_INVALIDCALL.
  bool ok = AssembleTriangles(type, primitiveCount, vertexCount, indexData, indexFormat, indexBase);
  SoftTexture* texture = static_cast<SoftTexture*>(static_cast<IDirect3DTexture8*>(textures[0]));
  if (Holdable()) {
    Hold();
    return ok ? D3D_OK : D3DERR_INVALIDCALL;
  }
  // A draw that cannot be held ends the wait. When it is one textured quad (6 corners, 2
  // triangles), the pixels its opaque texels cover are found, and the held draws are recorded
  // ahead of it with that cover's index so they skip those pixels.
  if (!held.empty()) {
    // `covers` only grows: a slot past this frame's count is reused, and a new one is added only
    // when none is free.
    if (coverCount == int(covers.size())) covers.emplace_back();
    bool found = texture && assembled.size() == 6 &&
                 FindOpaqueCover(context, assembled.data(), 2, texture->OpaqueTexelsOfTop(), &covers[coverCount]);
    DrawHeld(found ? coverCount++ : -1);
  }
  // Recorded last with no cover of its own, so it is drawn after the draws it hides.
  RecordDraw(raster, texture, assembled.data(), assembled.size(), -1);
  if (!inScene) DrawFrame();
  return ok ? D3D_OK : D3DERR_INVALIDCALL;
}

// The corners of the draw's triangles, in order, up to the first index outside the vertices;
// false if there was one.
bool SoftDevice::AssembleTriangles(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT vertexCount,
                                   const void* indexData, D3DFORMAT indexFormat, UINT indexBase) {
  assembled.clear();
  // Maps the nth corner position to a vertex. For indexed draws the index is made relative to
  // indexBase, because the vertex pointer starts there: with indexBase 100, index 103 is vertex 3.
  auto corner = [&](int n) {
    UINT index = UINT(n);
    if (indexData) {
      index = indexFormat == D3DFMT_INDEX32 ? static_cast<const uint32_t*>(indexData)[n]
                                            : static_cast<const uint16_t*>(indexData)[n];
      // An index below the base wraps to a huge unsigned value and fails the range check below.
      index -= indexBase;
    }
    return index;
  };
  for (UINT p = 0; p < primitiveCount; ++p) {
    int n[3];
    TriangleCorners(type, p, n);
    UINT ia = corner(n[0]), ib = corner(n[1]), ic = corner(n[2]);
    // Assembly stops at the first corner outside the fetched vertices.
    if (ia >= vertexCount || ib >= vertexCount || ic >= vertexCount) return false;
    assembled.insert(assembled.end(), {transformed[ia], transformed[ib], transformed[ic]});
  }
  return true;
}

HRESULT SoftDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  int count = VertexCountFor(type, primitiveCount);
  // The bound stream must hold all `count` vertices from startVertex.
  if (!StreamHolds(startVertex, count)) return D3DERR_INVALIDCALL;
  return DrawFromMemory(type, primitiveCount, stream->bytes.data() + size_t(startVertex) * streamStride, streamStride,
              UINT(count), nullptr, D3DFMT_UNKNOWN, 0);
}

HRESULT SoftDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                         UINT primitiveCount) {
  int count = VertexCountFor(type, primitiveCount);
  if (!BuffersHold(minIndex, vertexCount, startIndex, count)) return D3DERR_INVALIDCALL;
  // The first vertex is baseVertexIndex + minIndex, summed in 64 bits. With base 1000 and minIndex
  // 10, the pointer starts at vertex 1010, and index 12, less minIndex, is corner 2, which is
  // vertex 1012.
  const uint64_t first = uint64_t(baseVertexIndex) + minIndex;
  return DrawFromMemory(type, primitiveCount, stream->bytes.data() + first * streamStride, streamStride, vertexCount,
                        indices->bytes.data() + startIndex * IndexSize(), indices->desc.Format, minIndex);
}
