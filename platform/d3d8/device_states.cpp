// The states, transforms and vertex formats every device interprets alike.
#include <algorithm>
#include <cstring>

#include "platform/d3d8/device_core.h"

// The matrix is zero-initialised first, so every entry off the diagonal is 0.
D3DMATRIX IdentityMatrix() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Row-major product r = a × b. Direct3D transforms row vectors (v × M), so MultiplyMatrices(world,
// view) applies world first.
D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  }
  return r;
}

// memcpy copies the float's 4 bytes unchanged into a DWORD without breaking aliasing rules. Render
// states hold floats this way, e.g. FloatBits(1.0f) = 0x3F800000.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

float BitsFloat(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

// Walks the fields in Direct3D's fixed order: position, normal, point size, diffuse, specular,
// then texture coordinates. Each field's size is added to `offset`, so every field lands at the
// byte where the previous one ends.
VertexLayout ParseFvf(DWORD fvf) {
  VertexLayout layout{};
  layout.diffuse = layout.specular = -1;
  DWORD position = fvf & D3DFVF_POSITION_MASK;
  int offset;
  switch (position) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5:
      offset = 12 + 4 * int((position - D3DFVF_XYZ) / 2);
      break;
    // With an unknown position code the layout stays invalid, with both colour offsets at -1 and
    // no texture coordinates.
    default: return layout;  // no position: nothing to draw
  }
  layout.valid = (fvf & 1) == 0;  // odd handles name vertex shaders, which this device lacks
  // Only XYZRHW marks vertices as already in screen space; its 16 bytes hold x, y, z and rhw.
  layout.pretransformed = position == D3DFVF_XYZRHW;
  if (fvf & D3DFVF_NORMAL) offset += 12;
  if (fvf & D3DFVF_PSIZE) offset += 4;
  // Each colour is a 4-byte D3DCOLOR. For example, XYZ | NORMAL | DIFFUSE | TEX1 puts diffuse at
  // 12 + 12 = 24 and texture set 0 at 28, with a vertex size of 36.
  if (fvf & D3DFVF_DIFFUSE) { layout.diffuse = offset; offset += 4; }
  if (fvf & D3DFVF_SPECULAR) { layout.specular = offset; offset += 4; }
  layout.texCount = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  // The count field can hold up to 15, but `texCoords` has 8 slots, so the count is clamped to 8.
  layout.texCount = std::min(layout.texCount, 8);
  for (int i = 0; i < layout.texCount; ++i) {
    layout.texCoords[i] = offset;
    // Each set has a two-bit size code starting at bit 16, and codes 0, 1, 2, 3 mean 2, 3, 4, 1
    // floats. Code 1, for example, advances the offset by 12 bytes.
    static const int kFloats[4] = {2, 3, 4, 1};
    offset += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
  }
  return layout;
}

// For example, 10 primitives take 30 vertices as a triangle list, 12 as a strip or fan, 20 as a
// line list, 11 as a line strip and 10 as points. Zero strip primitives still yield 2.
int VertexCountFor(D3DPRIMITIVETYPE type, UINT primitives) {
  switch (type) {
    case D3DPT_TRIANGLELIST: return int(primitives * 3);
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return int(primitives + 2);
    case D3DPT_LINELIST: return int(primitives * 2);
    case D3DPT_LINESTRIP: return int(primitives + 1);
    case D3DPT_POINTLIST: return int(primitives);
    default: return -1;
  }
}

// Fans share vertex 0, so p = 2 gives 0, 3, 4. In a strip, odd triangles swap their first two
// corners: p = 1 gives 2, 1, 3 rather than 1, 2, 3. Every type other than list and fan takes the
// strip branch.
void TriangleCorners(D3DPRIMITIVETYPE type, UINT p, int corners[3]) {
  if (type == D3DPT_TRIANGLELIST) {
    corners[0] = int(p * 3), corners[1] = corners[0] + 1, corners[2] = corners[0] + 2;
  } else if (type == D3DPT_TRIANGLEFAN) {
    corners[0] = 0, corners[1] = int(p + 1), corners[2] = int(p + 2);
  } else if (p % 2 == 0) {
    corners[0] = int(p), corners[1] = corners[0] + 1, corners[2] = corners[0] + 2;
  } else {
    corners[0] = int(p + 1), corners[1] = int(p), corners[2] = int(p + 2);
  }
}

void FillDefaultStates(DWORD renderStates[kRenderStateCount], DWORD stageStates[kStageCount][kStageStateCount],
                       const D3DPRESENT_PARAMETERS& parameters, DWORD behaviorFlags) {
  // Every state not set below, in both arrays, is left at 0.
  std::fill(renderStates, renderStates + kRenderStateCount, 0u);
  auto rs = [&](D3DRENDERSTATETYPE state, DWORD value) { renderStates[state] = value; };
  // The depth test is on only when the device was asked for an automatic depth buffer.
  rs(D3DRS_ZENABLE, parameters.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
  rs(D3DRS_FILLMODE, D3DFILL_SOLID);
  rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  rs(D3DRS_ZWRITEENABLE, TRUE);
  rs(D3DRS_LASTPIXEL, TRUE);
  rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
  rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  rs(D3DRS_CULLMODE, D3DCULL_CCW);
  rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_FOGEND, FloatBits(1.0f));
  rs(D3DRS_FOGDENSITY, FloatBits(1.0f));
  // The value 1 is D3DSTENCILOP_KEEP, so by default the stencil buffer is never changed.
  rs(D3DRS_STENCILFAIL, 1);
  rs(D3DRS_STENCILZFAIL, 1);
  rs(D3DRS_STENCILPASS, 1);
  rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_STENCILMASK, 0xFFFFFFFF);
  rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
  rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  rs(D3DRS_CLIPPING, TRUE);
  rs(D3DRS_LIGHTING, TRUE);
  rs(D3DRS_COLORVERTEX, TRUE);
  rs(D3DRS_LOCALVIEWER, TRUE);
  rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
  // Mirrors the behaviour flag the device was created with.
  rs(D3DRS_SOFTWAREVERTEXPROCESSING, (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE);
  rs(D3DRS_POINTSIZE, FloatBits(1.0f));
  rs(D3DRS_POINTSIZE_MIN, FloatBits(1.0f));
  rs(D3DRS_POINTSCALE_A, FloatBits(1.0f));
  rs(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
  rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF);
  rs(D3DRS_PATCHSEGMENTS, FloatBits(1.0f));
  rs(D3DRS_POINTSIZE_MAX, FloatBits(64.0f));
  rs(D3DRS_COLORWRITEENABLE, 0xF);
  rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  for (int stage = 0; stage < kStageCount; ++stage) {
    DWORD* s = stageStates[stage];
    std::fill(s, s + kStageStateCount, 0u);
    // Stage 0 multiplies the texture by the current colour and takes alpha from the texture.
    // Stages 1 to 7 are disabled, so the blending stops after stage 0.
    s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage reads its own coordinate set by default: stage n reads set n.
    s[D3DTSS_TEXCOORDINDEX] = DWORD(stage);
    s[D3DTSS_ADDRESSU] = s[D3DTSS_ADDRESSV] = s[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    s[D3DTSS_MAGFILTER] = s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    s[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    s[D3DTSS_MAXANISOTROPY] = 1;
    s[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    s[D3DTSS_COLORARG0] = s[D3DTSS_ALPHAARG0] = s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
}
