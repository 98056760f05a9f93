// The two vertex layouts the device tests draw with: already on screen, and in the scene's space.
#pragma once
#include <d3d8.h>

struct ScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kScreenFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct SpaceVertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kSpaceFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
