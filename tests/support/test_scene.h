// The pieces of the random scenes the software device tests draw: patchy textures and triangles
// in perspective under every kind of blend, alpha and depth test.
#pragma once
#include <windows.h>
#include <d3d8.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "support/test_vertices.h"

// Opaque runs, clear runs and everything between, so that covers and trimmed spans occur.
inline void FillPatchyTexture(IDirect3DTexture8* texture, std::mt19937& random) {
  for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * UINT(locked.Pitch));
      for (UINT x = 0; x < desc.Width; ++x) {
        uint32_t alpha = (x / 8 + y / 8) % 3 == 0 ? 0 : (x / 8 + y / 8) % 3 == 1 ? 255 : random() & 255;
        row[x] = alpha << 24 | (uint32_t(random()) & 0xFFFFFF);
      }
    }
    texture->UnlockRect(level);
  }
}

// No lighting or culling; w = z, so that triangles are drawn in perspective, and depth runs 0..1
// over z 0.4..2.9; texels modulated by the vertex colour's alpha, minified linearly.
inline void SetPerspectiveStates(IDirect3DDevice8* device) {
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DMATRIX projection{};
  projection._11 = projection._22 = 1.0f;
  projection._33 = 1.16f;
  projection._34 = 1.0f;
  projection._43 = -0.464f;
  device->SetTransform(D3DTS_PROJECTION, &projection);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
}

inline void DrawScreenQuad(IDirect3DDevice8* device, float x0, float y0, float x1, float y1, D3DCOLOR color,
                           float repeat) {
  ScreenVertex v[4] = {{x0, y0, 0.3f, 1, color, 0, 0}, {x1, y0, 0.3f, 1, color, repeat, 0},
                       {x0, y1, 0.3f, 1, color, 0, repeat}, {x1, y1, 0.3f, 1, color, repeat, repeat}};
  device->SetVertexShader(kScreenFormat);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
}

// Triangle `i` of a run: its blend, depth and alpha tests and texture picked by `i` and `random`,
// its corners at random depths so that the triangle is drawn in perspective.
inline void DrawRandomTriangle(IDirect3DDevice8* device, IDirect3DTexture8* const (&textures)[3], int i,
                               std::mt19937& random) {
  static const DWORD kBlends[][2] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {D3DBLEND_SRCCOLOR, D3DBLEND_ONE},
                                     {D3DBLEND_ONE, D3DBLEND_ZERO}, {D3DBLEND_DESTCOLOR, D3DBLEND_SRCALPHA}};
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const DWORD* blend = kBlends[random() % 4];
  device->SetRenderState(D3DRS_SRCBLEND, blend[0]);
  device->SetRenderState(D3DRS_DESTBLEND, blend[1]);
  device->SetRenderState(D3DRS_ZENABLE, i % 3 != 0);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, i % 4 == 1);
  device->SetRenderState(D3DRS_ALPHAREF, 0x60);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device->SetTexture(0, i % 5 == 4 ? nullptr : textures[random() % 3]);
  SpaceVertex v[3];
  for (SpaceVertex& corner : v) {
    const float cw = 0.5f + 2.0f * unit(random);
    corner = SpaceVertex{(unit(random) * 2.4f - 1.2f) * cw, (unit(random) * 2.4f - 1.2f) * cw, cw,
                         uint32_t(random()) | 0x40000000u, unit(random) * 4.0f, unit(random) * 4.0f};
  }
  device->SetVertexShader(kSpaceFormat);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]);
}
