// The software device draws again only the tiles whose clears and draws changed since the last
// frame. Frame after frame, its pictures must be byte for byte those of a device that draws
// everything: when parts move now and then, a texture's texels change, a texture is made anew
// where the last one was, a frame is drawn over the last without a clear, the back buffer is
// written through a lock, the device is reset, on several threads and in a 16-bit format.
#include <windows.h>
#include <d3d8.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/d3d8/soft/software_device.h"
#include "support/test_device.h"
#include "support/test_scene.h"

namespace {

// One device and its textures, drawing frame `f` of a scene where something changes in most frames.
struct SceneOnDevice {
  IDirect3DDevice8* device = nullptr;
  IDirect3DTexture8* textures[3] = {};
  int width = 0, height = 0;

  void Create(IDirect3D8* direct3D, int w, int h, D3DFORMAT format) {
    width = w;
    height = h;
    D3DPRESENT_PARAMETERS p = ReadableParameters(UINT(w), UINT(h), format, D3DFMT_D16);
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), D3D_OK);
    for (int i = 0; i < 3; ++i) MakeTexture(i, uint32_t(i));
  }

  void Release() {
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture8* texture : textures) texture->Release();
    EXPECT_EQ(device->Release(), 0u);
  }

  void Fill(IDirect3DTexture8* texture, uint32_t seed) {
    std::mt19937 random(seed);
    FillPatchyTexture(texture, random);
  }

  void MakeTexture(int index, uint32_t seed) {
    if (textures[index]) textures[index]->Release();
    ASSERT_EQ(device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[index]), D3D_OK);
    Fill(textures[index], seed);
  }

  void Quad(float x0, float y0, float x1, float y1, D3DCOLOR color, float repeat) {
    DrawScreenQuad(device, x0, y0, x1, y1, color, repeat);
  }

  void SetStates() {
    SetPerspectiveStates(device);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  }

  // Sky and water replaced, the opaque picture over them, sprites, and triangles in perspective
  // under every blend and test; each part changes in some frames and stays in others.
  void DrawFrame(int f) {
    const float w = float(width), h = float(height);
    SetStates();
    if (f % 4 == 3) Fill(textures[1], uint32_t(100 + f));  // the water's texels move
    if (f % 11 == 10) MakeTexture(2, uint32_t(200 + f));   // a new picture, maybe where the last one was
    device->BeginScene();
    // Every seventh frame is drawn over the last one without a clear.
    if (f % 7 != 6) device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTexture(0, textures[0]);
    const float drift = 0.37f * float(f / 3);
    Quad(-1.5f + drift, -2.25f, w * 0.5f + drift, h * 0.6f, 0xFFFFFFFF, 3.0f);
    device->SetTexture(0, textures[1]);
    Quad(0.5f, h * 0.5f, w, h + 1.0f, 0xFFC0A080, 5.0f);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, textures[2]);
    Quad(2.3f, 1.7f, w - 3.1f, h - 2.6f, 0xFFFFFFFF, 1.0f);
    for (int k = 0; k < 4; ++k) {  // sprite k moves in every (k + 2)-th frame
      const float x = w * 0.2f * float(k) + 3.1f * float(f / (k + 2)), y = h * 0.15f * float(k + 1);
      Quad(x, y, x + 23.5f, y + 17.25f, 0xC0FFFFFF - uint32_t(k) * 0x101010u, 1.0f);
    }
    DrawTriangles(uint32_t(f / 5));
    if (f % 9 == 4) {
      D3DRECT area{LONG(f * 7 % width), LONG(f * 5 % height), 0, 0};
      area.x2 = area.x1 + 70;
      area.y2 = area.y1 + 23;
      device->Clear(1, &area, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00u + uint32_t(f), 0.5f, 0);
    }
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }

  void DrawTriangles(uint32_t seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < 12; ++i) DrawRandomTriangle(device, textures, i, random);
  }

  IDirect3DSurface8* BackBuffer() {
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    return surface;
  }

  std::vector<uint8_t> Pixels() {
    IDirect3DSurface8* surface = BackBuffer();
    D3DLOCKED_RECT locked;
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    const size_t rowBytes = size_t(width) * (desc.Format == D3DFMT_R5G6B5 ? 2 : 4);
    std::vector<uint8_t> pixels(rowBytes * size_t(height));
    for (int y = 0; y < height; ++y) {
      std::memcpy(pixels.data() + size_t(y) * rowBytes, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                  rowBytes);
    }
    surface->UnlockRect();
    surface->Release();
    return pixels;
  }

  // A write into the back buffer between frames, which the next frame must not keep.
  void Scribble() {
    IDirect3DSurface8* surface = BackBuffer();
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    std::memset(locked.pBits, 0x5A, size_t(locked.Pitch) * 8);
    surface->UnlockRect();
    surface->Release();
  }
};

class ChangedTiles : public ::testing::Test {
 protected:
  // Small frames, so that a test stays quick: tiles kept at every size.
  void SetUp() override {
    direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    SoftwareDeviceKeepTilesAtEverySize(true);
  }
  void TearDown() override {
    SoftwareDeviceKeepTilesAtEverySize(false);
    SoftwareDeviceSkipUnchangedPixels(true);
    SoftwareDeviceSetDrawThreads(0);
    EXPECT_EQ(direct3D->Release(), 0u);
  }

  // Draws `frames` frames on a device that keeps unchanged tiles and on one that draws everything,
  // comparing every frame; returns the share of tiles the first drew again.
  double CompareFrames(int w, int h, D3DFORMAT format, int frames) {
    SceneOnDevice kept, everything;
    kept.Create(direct3D, w, h, format);
    everything.Create(direct3D, w, h, format);
    for (int f = 0; f < frames; ++f) {
      if (f == 23) {
        kept.Scribble();
        everything.Scribble();
      }
      if (f == 31) {
        D3DPRESENT_PARAMETERS p = ReadableParameters(UINT(w), UINT(h), format, D3DFMT_D16);
        EXPECT_EQ(kept.device->Reset(&p), D3D_OK);
        EXPECT_EQ(everything.device->Reset(&p), D3D_OK);
      }
      SoftwareDeviceSkipUnchangedPixels(true);
      kept.DrawFrame(f);
      SoftwareDeviceSkipUnchangedPixels(false);
      everything.DrawFrame(f);
      if (kept.Pixels() != everything.Pixels()) {
        ADD_FAILURE() << w << " x " << h << ": frame " << f << " differs";
        break;
      }
    }
    uint64_t redrawn = 0, all = 0;
    SoftwareDeviceTilesRedrawn(kept.device, &redrawn, &all);
    kept.Release();
    everything.Release();
    return all ? double(redrawn) / double(all) : 1.0;
  }

  IDirect3D8* direct3D = nullptr;
};

TEST_F(ChangedTiles, FramesAreThoseOfDrawingEverythingAndKeepTiles) {
  // Sizes that leave part tiles at the right and the bottom.
  const double share = CompareFrames(300, 170, D3DFMT_X8R8G8B8, 45);
  EXPECT_LT(share, 0.9) << "nothing was kept: the comparison proves nothing";
  EXPECT_GT(share, 0.05);
  CompareFrames(131, 97, D3DFMT_R5G6B5, 30);
}

TEST_F(ChangedTiles, FramesDrawnByBandsOnSeveralThreadsAreThoseOfDrawingEverything) {
  SoftwareDeviceSetDrawThreads(3);
  EXPECT_LT(CompareFrames(333, 211, D3DFMT_A8R8G8B8, 40), 0.9);
}

}  // namespace
