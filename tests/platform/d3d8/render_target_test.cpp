// Drawing into a texture on the software device: SetRenderTarget to a level of a texture made with
// D3DUSAGE_RENDERTARGET and back, as Direct3D 8 has it, and the frames that follow, tiles kept
// or not, exactly as when every pixel is drawn.
#include <windows.h>
#include <d3d8.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d8/soft/software_device.h"
#include "support/test_device.h"
#include "support/test_vertices.h"

namespace {

constexpr UINT kSide = 64;

class RenderTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    D3DPRESENT_PARAMETERS p = ReadableParameters(kSide, kSide, D3DFMT_X8R8G8B8, D3DFMT_D16);
    device = CreateNamedDevice(direct3D, "software", p);
    ASSERT_NE(device, nullptr);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  void TearDown() override {
    device->SetTexture(0, nullptr);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3D->Release(), 0u);
  }

  IDirect3DTexture8* TargetTexture(UINT side) {
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(side, side, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    return texture;
  }

  // A rectangle of screen pixels [x0, x1) x [y0, y1), its texture laid on it texel for pixel.
  void Rect(float x0, float y0, float x1, float y1, D3DCOLOR color, float texels) {
    ScreenVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1, color, 0, 0},
                         {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, color, (x1 - x0) / texels, 0},
                         {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, color, 0, (y1 - y0) / texels},
                         {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, color, (x1 - x0) / texels, (y1 - y0) / texels}};
    device->SetVertexShader(kScreenFormat);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  }

  IDirect3DSurface8* Level(IDirect3DTexture8* texture) {
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    return surface;
  }

  IDirect3D8* direct3D = nullptr;
  IDirect3DDevice8* device = nullptr;
};

TEST_F(RenderTarget, DrawsIntoATextureThenShowsIt) {
  IDirect3DTexture8* texture = TargetTexture(32);
  IDirect3DSurface8* level = Level(texture);
  IDirect3DSurface8* backBuffer = nullptr;
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device->GetRenderTarget(&backBuffer), D3D_OK);
  ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
  device->BeginScene();
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000080, 0.0f, 0);
  ASSERT_EQ(device->SetRenderTarget(level, nullptr), D3D_OK);
  // The viewport is the whole texture now, and the clear reaches that far only.
  D3DVIEWPORT8 viewport;
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 32u);
  EXPECT_EQ(viewport.Height, 32u);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 0.0f, 0);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "no depth bound";
  IDirect3DSurface8* none = nullptr;
  EXPECT_EQ(device->GetDepthStencilSurface(&none), D3DERR_NOTFOUND);
  device->SetTexture(0, nullptr);
  Rect(8, 8, 16, 16, 0xFF00FF00, 1);
  ASSERT_EQ(device->SetRenderTarget(backBuffer, depth), D3D_OK);
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, kSide);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  Rect(16, 16, 48, 48, 0xFFFFFFFF, 32);
  device->EndScene();
  const std::vector<uint32_t> pixels = BackBufferPixels(device);
  auto at = [&](int x, int y) { return pixels[size_t(y) * kSide + size_t(x)] & 0xFFFFFF; };
  EXPECT_EQ(at(0, 0), 0x000080u) << "the back buffer's own clear";
  EXPECT_EQ(at(16, 16), 0xFF0000u) << "the texture's clear";
  EXPECT_EQ(at(24, 24), 0x00FF00u) << "what was drawn into the texture";
  EXPECT_EQ(at(31, 31), 0x00FF00u);
  EXPECT_EQ(at(32, 32), 0xFF0000u);
  EXPECT_EQ(at(48, 48), 0x000080u);
  device->SetTexture(0, nullptr);
  level->Release();
  backBuffer->Release();
  depth->Release();
  texture->Release();
}

TEST_F(RenderTarget, RefusesWhatDirect3D8Refuses) {
  IDirect3DTexture8* texture = nullptr;
  EXPECT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture),
            D3DERR_INVALIDCALL)
      << "a texture drawn into lives in the default pool";
  IDirect3DTexture8* plain = nullptr;
  ASSERT_EQ(device->CreateTexture(32, 32, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &plain), D3D_OK);
  IDirect3DSurface8* plainLevel = Level(plain);
  EXPECT_EQ(device->SetRenderTarget(plainLevel, nullptr), D3DERR_INVALIDCALL) << "not made to be drawn into";
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(depth->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "D16 is not lockable";
  IDirect3DTexture8* large = TargetTexture(128);
  IDirect3DSurface8* largeLevel = Level(large);
  EXPECT_EQ(device->SetRenderTarget(largeLevel, depth), D3DERR_INVALIDCALL) << "the depth buffer is smaller";
  ASSERT_EQ(device->SetRenderTarget(largeLevel, nullptr), D3D_OK);
  D3DVIEWPORT8 tooWide = {0, 0, 129, 16, 0.0f, 1.0f}, wide = {0, 0, 128, 16, 0.0f, 1.0f};
  EXPECT_EQ(device->SetViewport(&tooWide), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetViewport(&wide), D3D_OK) << "wider than the back buffer, within the texture";
  IDirect3DSurface8* backBuffer = nullptr;
  device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  ASSERT_EQ(device->SetRenderTarget(backBuffer, depth), D3D_OK);
  // A reset waits for every texture of the default pool.
  largeLevel->Release();
  D3DPRESENT_PARAMETERS p = ReadableParameters(kSide, kSide, D3DFMT_X8R8G8B8, D3DFMT_D16);
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
  large->Release();
  EXPECT_EQ(device->Reset(&p), D3D_OK);
  backBuffer->Release();
  depth->Release();
  plainLevel->Release();
  plain->Release();
}

// Frames that draw into a texture between frames that do not: the texture's new pixels reach the
// tiles that show it, and tiles kept around them hold what drawing everything gives.
TEST_F(RenderTarget, FramesDrawnThroughATextureKeepTilesExactly) {
  IDirect3DTexture8* texture = TargetTexture(32);
  IDirect3DSurface8* level = Level(texture);
  std::vector<std::vector<uint32_t>> runs[2];
  for (int keep = 0; keep < 2; ++keep) {
    SoftwareDeviceKeepTilesAtEverySize(keep == 1);
    for (int frame = 0; frame < 6; ++frame) {
      IDirect3DSurface8* backBuffer = nullptr;
      IDirect3DSurface8* depth = nullptr;
      device->GetRenderTarget(&backBuffer);
      device->GetDepthStencilSurface(&depth);
      device->BeginScene();
      device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 0.0f, 0);
      device->SetTexture(0, nullptr);
      Rect(40, 2, 60, 20, 0xFF808080, 1);  // the same every frame
      if (frame % 3 != 2) {
        device->SetRenderTarget(level, nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000 | uint32_t(frame * 40), 0.0f, 0);
        Rect(float(frame), 4, float(frame) + 10, 14, 0xFFFFFF00, 1);
        device->SetRenderTarget(backBuffer, depth);
      }
      device->SetTexture(0, texture);
      device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
      device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
      Rect(0, 24, 64, 56, 0xFFFFFFFF, 16);  // magnified twice
      device->EndScene();
      device->Present(nullptr, nullptr, nullptr, nullptr);
      runs[keep].push_back(BackBufferPixels(device));
      backBuffer->Release();
      depth->Release();
    }
  }
  SoftwareDeviceKeepTilesAtEverySize(false);
  for (size_t i = 0; i < runs[0].size(); ++i) EXPECT_EQ(runs[0][i], runs[1][i]) << "frame " << i;
  device->SetTexture(0, nullptr);
  level->Release();
  texture->Release();
}

}  // namespace
