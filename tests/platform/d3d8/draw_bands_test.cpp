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
#include "support/test_scene.h"

namespace {

// Fixture holding one IDirect3D8 per test and, after Create, a device sized to the case with three
// patchy textures. Create may be called several times in one test: each call releases the previous
// device and textures first.
class DrawBands : public ::testing::Test {
 protected:
  void SetUp() override { direct3D = Direct3DCreate8(D3D_SDK_VERSION); }

  void TearDown() override {
    // The thread setting takes no device, so a count forced by one test would otherwise still hold
    // when the next test lets the device choose.
    SoftwareDeviceSetDrawThreads(0);
    Release();
    // Released last and expected to reach zero, which holds only if every device made from it was
    // released.
    EXPECT_EQ(direct3D->Release(), 0u);
  }

  // The random generator is seeded with 5 on each call, so every size gets the same three
  // textures.
  void Create(int width, int height, D3DFORMAT format) {
    Release();
    D3DPRESENT_PARAMETERS p = ReadableParameters(UINT(width), UINT(height), format, D3DFMT_D16);
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), D3D_OK);
    this->width = width;
    this->height = height;
    std::mt19937 random(5);
    for (IDirect3DTexture8*& texture : textures) {
      // A level count of 0 asks for the whole mip chain, down to 1 x 1, which the scene's linear
      // mip filter samples.
      ASSERT_EQ(device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
      FillPatchyTexture(texture, random);
    }
  }

  // Does nothing before the first Create. Texture 0 is unbound before the textures and the device
  // are released, so the device holds no texture reference when its count must reach zero.
  void Release() {
    if (!device) return;
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture8*& texture : textures) texture->Release();
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
  }

  void Quad(float x0, float y0, float x1, float y1, D3DCOLOR color, float repeat) {
    DrawScreenQuad(device, x0, y0, x1, y1, color, repeat);
  }

  // Sky and water replaced, then held back for the opaque picture drawn over them; then random
  // triangles in perspective under every kind of blend, alpha and depth test, with clears between.
  void DrawScene(uint32_t seed, int triangles = 24) {
    std::mt19937 random(seed);
    const float w = float(width), h = float(height);
    SetPerspectiveStates(device);
    // Odd seeds magnify with linear filtering and even ones with point filtering, so seeds 1 and 2
    // together cover both.
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, seed % 2 ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    // Colour and depth are cleared at the start of every scene, so each thread count starts from
    // the same target.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTexture(0, textures[0]);
    // The sky starts at fractional coordinates outside the left and top edges, so clipping and
    // partial pixels at the frame's border fall in the first band.
    Quad(-1.5f, -2.25f, w + 0.5f, h * 0.6f, 0xFFFFFFFF, 3.0f);
    device->SetTexture(0, textures[1]);
    Quad(0.5f, h * 0.5f, w, h + 1.0f, 0xFFC0A080, 5.0f);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    device->SetTexture(0, textures[2]);
    // Blended over both backgrounds and inset by fractions of a pixel, with mipmapping off for
    // this quad alone.
    Quad(2.3f, 1.7f, w - 3.1f, h - 2.6f, 0xFFFFFFFF, 1.0f);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    for (int i = 0; i < triangles; ++i) {
      DrawRandomTriangle(device, textures, i, random);
      // With the default 24 triangles, only i = 12 clears, once, in the middle of the triangles.
      if (i % 13 == 12) {
        // The clear has a random corner and a fixed size of 40 x 23, so it may run past the right
        // or bottom edge; for example, x1 = 320 on a 331-wide frame gives x2 = 360.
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

// For each size and seed, the one-thread picture is the reference, and every other thread count
// must match it bit for bit. The odd heights, and the 16-bit R5G6B5 target, make band boundaries
// fall on rows that do not divide evenly.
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
      // The count is set before the draw and read back from the device after it, to confirm that
      // the forced count was the one used.
      SoftwareDeviceSetDrawThreads(1);
      DrawScene(seed);
      ASSERT_EQ(SoftwareDeviceDrawThreads(device), 1);
      const std::vector<uint32_t> one = Pixels();
      for (int threads : {2, 3, 7}) {
        SoftwareDeviceSetDrawThreads(threads);
        DrawScene(seed);
        EXPECT_EQ(SoftwareDeviceDrawThreads(device), threads);
        // ASSERT stops at the first mismatching case. The message names the size, seed and thread
        // count that differed.
        ASSERT_TRUE(Pixels() == one) << c.width << " x " << c.height << ", seed " << seed << ", " << threads
                                     << " threads";
      }
    }
  }
}

TEST_F(DrawBands, SmallFramesStayOnOneThreadAndLargeOnesUseEveryProcessor) {
  Create(800, 600, D3DFMT_X8R8G8B8);
  // Zero triangles leaves only the clear and the three background quads, enough for the device to
  // settle on its thread count for the frame size.
  DrawScene(1, 0);
  EXPECT_EQ(SoftwareDeviceDrawThreads(device), 1);
  Create(1440, 1080, D3DFMT_X8R8G8B8);
  DrawScene(1, 0);
  EXPECT_EQ(SoftwareDeviceDrawThreads(device), DrawThreadsWanted());
}

}  // namespace
