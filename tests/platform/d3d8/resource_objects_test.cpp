// Textures, surfaces and buffers behave alike whichever device made them: each case runs on the
// software device and, where EGL offers OpenGL 3.3, on the OpenGL device.
#include <windows.h>
#include <d3d8.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d8/device_choice.h"
#include "support/test_device.h"

namespace {

const GUID kAnyGuid{0x1234, 5, 6, {7}};

D3DPRESENT_PARAMETERS Parameters() { return WindowedParameters(16, 16); }

class BothDevices : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    device = CreateNamedDevice(direct3D, GetParam(), Parameters());
    if (device == nullptr) GTEST_SKIP() << "no " << GetParam() << " device on this machine";
  }
  void TearDown() override {
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    if (direct3D) {
      EXPECT_EQ(direct3D->Release(), 0u);
    }
  }
  // The device's reference count, unchanged.
  ULONG DeviceReferences() {
    device->AddRef();
    return device->Release();
  }

  IDirect3D8* direct3D = nullptr;
  IDirect3DDevice8* device = nullptr;
};

TEST_P(BothDevices, ResourcesHoldTheirDeviceAndLevelsAreCountedOnTheirTexture) {
  const ULONG alone = DeviceReferences();
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(32, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  EXPECT_EQ(DeviceReferences(), alone + 1);
  EXPECT_EQ(texture->GetLevelCount(), 6u);  // 32 x 8 down to 1 x 1
  EXPECT_EQ(texture->GetType(), D3DRTYPE_TEXTURE);

  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(2, &level), D3D_OK);
  EXPECT_EQ(texture->AddRef(), 3u);  // ours, the level's and this one
  EXPECT_EQ(texture->Release(), 2u);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 8u);
  EXPECT_EQ(desc.Height, 2u);
  EXPECT_EQ(desc.Size, 8u * 2u * 4u);
  EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(texture->GetLevelDesc(6, &desc), D3DERR_INVALIDCALL);

  IDirect3DDevice8* owner = nullptr;
  ASSERT_EQ(level->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, device);
  owner->Release();
  void* object = &desc;
  EXPECT_EQ(level->QueryInterface(kAnyGuid, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(level->GetPrivateData(kAnyGuid, nullptr, nullptr), D3DERR_NOTFOUND);

  EXPECT_EQ(level->Release(), 1u);
  EXPECT_EQ(texture->SetPriority(7), 0u);
  EXPECT_EQ(texture->GetPriority(), 7u);
  EXPECT_EQ(texture->SetLOD(99), 0u);
  EXPECT_EQ(texture->GetLOD(), 5u);  // a managed texture's LOD stops at its last level
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(DeviceReferences(), alone);

  ASSERT_EQ(device->CreateTexture(4, 4, 9, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 3u);  // more levels than the chain has: the whole chain
  EXPECT_EQ(texture->SetLOD(1), 0u);
  EXPECT_EQ(texture->GetLOD(), 0u);  // only managed textures take a LOD
  EXPECT_EQ(texture->Release(), 0u);
}

TEST_P(BothDevices, SixteenBitLevelsHandOutTheirOwnBytesAndLocksCheckTheirRectangle) {
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT locked{};
  const RECT outside{2, 2, 5, 4};
  EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
  const RECT empty{1, 1, 1, 3};
  EXPECT_EQ(texture->LockRect(0, &locked, &empty, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);  // not locked

  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, 8);
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  const WORD kPattern[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  for (int y = 0; y < 4; ++y) {
    std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, kPattern, sizeof kPattern);
  }
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

  const RECT corner{1, 2, 3, 4};
  ASSERT_EQ(texture->LockRect(0, &locked, &corner, D3DLOCK_READONLY), D3D_OK);
  const WORD* row = static_cast<const WORD*>(locked.pBits);
  EXPECT_EQ(row[0], 0x07E0);  // (1, 2)
  EXPECT_EQ(row[1], 0x001F);
  EXPECT_EQ(row[locked.Pitch / 2 + 2], 0xFFFF);  // (3, 3)
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  EXPECT_EQ(texture->UnlockRect(1), D3DERR_INVALIDCALL);  // no such level
  EXPECT_EQ(texture->Release(), 0u);
}

TEST_P(BothDevices, BufferLocksStayInsideAndAResetWaitsForTheDefaultPool) {
  IDirect3DVertexBuffer8* vertices = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_DEFAULT, &vertices), D3D_OK);
  D3DVERTEXBUFFER_DESC desc{};
  ASSERT_EQ(vertices->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Size, 64u);
  EXPECT_EQ(desc.FVF, DWORD(D3DFVF_XYZ));
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(vertices->GetType(), D3DRTYPE_VERTEXBUFFER);
  BYTE* whole = nullptr;
  BYTE* part = nullptr;
  ASSERT_EQ(vertices->Lock(0, 0, &whole, 0), D3D_OK);  // size 0: all of it
  ASSERT_EQ(vertices->Lock(16, 48, &part, 0), D3D_OK);
  EXPECT_EQ(part, whole + 16);
  EXPECT_EQ(vertices->Lock(16, 49, &part, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vertices->Lock(65, 0, &part, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vertices->Unlock(), D3D_OK);

  IDirect3DIndexBuffer8* indices = nullptr;
  EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &indices), D3DERR_INVALIDCALL);
  EXPECT_EQ(indices, nullptr);
  ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
  EXPECT_EQ(indices->GetType(), D3DRTYPE_INDEXBUFFER);

  // Bound, the buffers are held by the device too.
  ASSERT_EQ(device->SetStreamSource(0, vertices, 12), D3D_OK);
  ASSERT_EQ(device->SetIndices(indices, 0), D3D_OK);
  EXPECT_EQ(vertices->Release(), 1u);
  EXPECT_EQ(indices->Release(), 1u);

  D3DPRESENT_PARAMETERS p = Parameters();
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);  // the default-pool buffer still lives
  ASSERT_EQ(device->SetStreamSource(0, nullptr, 0), D3D_OK);  // its last reference
  EXPECT_EQ(device->Reset(&p), D3D_OK);
  IDirect3DIndexBuffer8* bound = nullptr;
  UINT base = 1;
  ASSERT_EQ(device->GetIndices(&bound, &base), D3D_OK);
  EXPECT_EQ(bound, nullptr);  // a reset lets go of the bindings, and with them the managed buffer
}

TEST_P(BothDevices, StatesReadBackAsSetAndTexturesAreHeldWhileBound) {
  ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
  DWORD value = 1;
  ASSERT_EQ(device->GetRenderState(D3DRS_ZENABLE, &value), D3D_OK);
  EXPECT_EQ(value, DWORD(FALSE));
  D3DMATRIX scale{};
  scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = 2.0f;
  scale.m[3][3] = 1.0f;
  ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &scale), D3D_OK);
  ASSERT_EQ(device->MultiplyTransform(D3DTS_WORLD, &scale), D3D_OK);
  D3DMATRIX world{};
  ASSERT_EQ(device->GetTransform(D3DTS_WORLD, &world), D3D_OK);
  EXPECT_EQ(world.m[1][1], 4.0f);
  const D3DVIEWPORT8 tooWide{8, 0, 9, 16, 0.0f, 1.0f};
  EXPECT_EQ(device->SetViewport(&tooWide), D3DERR_INVALIDCALL);

  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);  // again: still one reference
  EXPECT_EQ(texture->Release(), 1u);
  IDirect3DBaseTexture8* bound = nullptr;
  ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
  EXPECT_EQ(bound, texture);
  EXPECT_EQ(bound->Release(), 1u);
  ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);  // the last reference: the texture goes
  ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
  EXPECT_EQ(bound, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Devices, BothDevices, ::testing::Values("software", "gl"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
