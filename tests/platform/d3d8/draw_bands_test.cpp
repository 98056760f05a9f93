// A large frame is drawn by bands of rows on several threads: its pixels must be exactly those one
// thread draws, whatever the size (heights that leave a short last band), the target's format, the
// blends and tests, the clears between draws and the draws held back for an opaque picture.
#include <windows.h>
#include <d3d8.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/d3d8/soft/draw_workers.h"
#include "platform/d3d8/soft/software_device.h"
#include "support/test_device.h"
#include "support/test_vertices.h"

namespace {

class DrawBands : public ::testing::Test {
 protected:
  void SetUp() override { direct3D = Direct3DCreate8(D3D_SDK_VERSION); }

  void TearDown() override {
    SoftwareDeviceSetDrawThreads(0);
    Release();
    EXPECT_EQ(direct3D->Release(), 0u);
  }

  void Create(int width, int height, D3DFORMAT format) {
    Release();
    D3DPRESENT_PARAMETERS p = ReadableParameters(UINT(width), UINT(height), format, D3DFMT_D16);
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), D3D_OK);
    this->width = width;
    this->height = height;
    std::mt19937 random(5);
    for (IDirect3DTexture8*& texture : textures) {
      ASSERT_EQ(device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
      for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y) {
          auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * UINT(locked.Pitch));
          // Opaque runs, clear runs and everything between, so that covers and trimmed spans occur.
          for (UINT x = 0; x < desc.Width; ++x) {
            uint32_t alpha = (x / 8 + y / 8) % 3 == 0 ? 0 : (x / 8 + y / 8) % 3 == 1 ? 255 : random() & 255;
            row[x] = alpha << 24 | (uint32_t(random()) & 0xFFFFFF);
          }
        }
        texture->UnlockRect(level);
      }
    }
  }

  void Release() {
    if (!device) return;
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture8*& texture : textures) texture->Release();
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
  }

  void Quad(float x0, float y0, float x1, float y1, D3DCOLOR color, float repeat) {
    ScreenVertex v[4] = {{x0, y0, 0.3f, 1, color, 0, 0}, {x1, y0, 0.3f, 1, color, repeat, 0},
                         {x0, y1, 0.3f, 1, color, 0, repeat}, {x1, y1, 0.3f, 1, color, repeat, repeat}};
    device->SetVertexShader(kScreenFormat);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
  }

  // Sky and water replaced, then held back for the opaque picture drawn over them; then random
  // triangles in perspective under every kind of blend, alpha and depth test, with clears between.
  void DrawScene(uint32_t seed, int triangles = 24) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float w = float(width), h = float(height);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // w = z, so that the triangles are drawn in perspective, and depth runs 0..1 over z 0.4..2.9.
    D3DMATRIX projection{};
    projection._11 = projection._22 = 1.0f;
    projection._33 = 1.16f;
    projection._34 = 1.0f;
    projection._43 = -0.464f;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, seed % 2 ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTexture(0, textures[0]);
    Quad(-1.5f, -2.25f, w + 0.5f, h * 0.6f, 0xFFFFFFFF, 3.0f);
    device->SetTexture(0, textures[1]);
    Quad(0.5f, h * 0.5f, w, h + 1.0f, 0xFFC0A080, 5.0f);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    device->SetTexture(0, textures[2]);
    Quad(2.3f, 1.7f, w - 3.1f, h - 2.6f, 0xFFFFFFFF, 1.0f);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    static const DWORD kBlends[][2] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {D3DBLEND_SRCCOLOR, D3DBLEND_ONE},
                                       {D3DBLEND_ONE, D3DBLEND_ZERO}, {D3DBLEND_DESTCOLOR, D3DBLEND_SRCALPHA}};
    for (int i = 0; i < triangles; ++i) {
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
      if (i % 13 == 12) {
        D3DRECT area{LONG(random() % UINT(width)), LONG(random() % UINT(height)), 0, 0};
        area.x2 = area.x1 + 40;
        area.y2 = area.y1 + 23;
        device->Clear(1, &area, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, uint32_t(random()), 0.5f, 0);
      }
    }
    device->EndScene();
  }

  std::vector<uint32_t> Pixels() { return BackBufferPixels(device); }

  IDirect3D8* direct3D = nullptr;
  IDirect3DDevice8* device = nullptr;
  IDirect3DTexture8* textures[3] = {};
  int width = 0, height = 0;
};

TEST_F(DrawBands, AnyNumberOfBandsDrawsThePixelsOfOneThread) {
  struct Case {
    int width, height;
    D3DFORMAT format;
  };
  const Case cases[] = {{331, 203, D3DFMT_X8R8G8B8}, {517, 77, D3DFMT_A8R8G8B8}, {640, 481, D3DFMT_R5G6B5},
                        {250, 1001, D3DFMT_X8R8G8B8}};
  for (const Case& c : cases) {
    Create(c.width, c.height, c.format);
    for (uint32_t seed = 1; seed <= 2; ++seed) {
      SoftwareDeviceSetDrawThreads(1);
      DrawScene(seed);
      ASSERT_EQ(SoftwareDeviceDrawThreads(device), 1);
      const std::vector<uint32_t> one = Pixels();
      for (int threads : {2, 3, 7}) {
        SoftwareDeviceSetDrawThreads(threads);
        DrawScene(seed);
        EXPECT_EQ(SoftwareDeviceDrawThreads(device), threads);
        ASSERT_TRUE(Pixels() == one) << c.width << " x " << c.height << ", seed " << seed << ", " << threads
                                     << " threads";
      }
    }
  }
}

TEST_F(DrawBands, SmallFramesStayOnOneThreadAndLargeOnesUseEveryProcessor) {
  Create(800, 600, D3DFMT_X8R8G8B8);
  DrawScene(1, 0);
  EXPECT_EQ(SoftwareDeviceDrawThreads(device), 1);
  Create(1440, 1080, D3DFMT_X8R8G8B8);
  DrawScene(1, 0);
  EXPECT_EQ(SoftwareDeviceDrawThreads(device), DrawThreadsWanted());
}

}  // namespace
