// Whole frames of a small made-up scene drawn by the software device, compared with reference
// pictures in tests/scene/reference. A missing reference is written (look at it, then keep it);
// on a mismatch the actual picture is written next to the reference as <name>.actual.png.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "app/screen_state.h"
#include "core/file_cache.h"
#include "core/frame_clock.h"
#include "core/random.h"
#include "core/settings.h"
#include "draw/texture_manager.h"
#include "math/scalar.h"
#include "render/device.h"
#include "render/render_states.h"
#include "scene/levels.h"
#include "scene/scene_draw.h"
#include "scene/scene_schedule.h"
#include "support/content_builders.h"
#include "support/picture_files.h"
#include "support/temp_files.h"

namespace {

// The back buffer is 200 by 150; BackBuffer reads exactly this size, and a reference picture of
// any other size counts as entirely different.
constexpr int kWidth = 200;
constexpr int kHeight = 150;

// Uses the range constructor, so every byte of the encoded picture is copied one for one, zero
// bytes included.
std::string Bytes2String(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Pictures of the fixture: every kind of layer once. The file cache is process-wide and may
// keep pictures, so their names are this test's own.
void WriteFixtureContent() {
  // Pixels are stored row by row at y * 64 + x, top row first.
  std::vector<Rgba> sky(64 * 32);
  for (int y = 0; y < 32; y++) {
    for (int x = 0; x < 64; x++) {
      // Cloud cells fall where (x/8 + y/8) is a multiple of 3: x=0, y=0 gives 0, so cloud; x=8,
      // y=0 gives 1, so blue. The blue brightens by 3 levels a row, so row 31 gives red 153 and
      // green 203, still within a byte.
      bool cloud = ((x / 8 + y / 8) % 3) == 0;
      sky[y * 64 + x] = cloud ? Rgba{235, 240, 250, 255}
                              : Rgba{uint8_t(60 + 3 * y), uint8_t(110 + 3 * y), 230, 255};
    }
  }
  WriteTextFile("pt_sky.tga", Bytes2String(EncodeTga(64, 32, sky)));
  std::vector<Rgba> water(32 * 32);
  for (int i = 0; i < 32 * 32; i++) {
    // i / 32 is the row, so two of every eight rows are light, making horizontal stripes.
    water[i] = ((i / 32) % 8 < 2) ? Rgba{150, 190, 220, 255} : Rgba{30, 70, 120, 255};
  }
  WriteTextFile("pt_water.tga", Bytes2String(EncodeTga(32, 32, water)));
  std::vector<Rgba> disc(32 * 32);
  for (int y = 0; y < 32; y++) {
    for (int x = 0; x < 32; x++) {
      // d is the distance from the centre (15.5, 15.5), with 1.0 at 16 pixels. Inside, the grey
      // fades from white at the centre to black at the rim; outside, alpha is 0. For example,
      // corner (0, 0) gives d of about 1.37, so it is transparent.
      float d = std::hypot(x - 15.5f, y - 15.5f) / 16.0f;
      uint8_t level = d < 1.0f ? uint8_t(255.0f * (1.0f - d)) : 0;
      disc[y * 32 + x] = Rgba{level, level, level, uint8_t(d < 1.0f ? 255 : 0)};
    }
  }
  // The puff and the leaf carry transparent pixels, so they are encoded with TgaKind::Color32,
  // unlike the opaque sky and water.
  WriteTextFile("pt_puff.tga", Bytes2String(EncodeTga(32, 32, disc, TgaKind::Color32)));
  std::vector<Rgba> leaf(32 * 16);
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < 32; x++) {
      // The leaf's half height is 8 - x/5: 8 at x=0, falling to 2 at x=30 and 31. Rows closer to
      // the middle than that are opaque, giving a tapering wedge.
      bool inside = std::abs(y - 8) < 8 - x / 5;
      leaf[y * 32 + x] = Rgba{40, 150, 50, uint8_t(inside ? 255 : 0)};
    }
  }
  WriteTextFile("pt_leaf.tga", Bytes2String(EncodeTga(32, 16, leaf, TgaKind::Color32)));
  WriteTextFile("pt_rock.tga", Bytes2String(EncodeTga(8, 8, SolidPixels(8, 8, 0x8A7A66))));
  // Gives the layer names used in the level files the picture files written above, in one section
  // with CRLF line ends.
  WriteTextFile("gameobjs.txt",
                "[scene/]\r\nsky=pt_sky.tga water=pt_water.tga spray=pt_puff.tga "
                "leaves1=pt_leaf.tga rock=pt_rock.tga\r\n[/scene]\r\n");
  // Two backgrounds: ground below an open sky, with a lake hole in the first.
  for (int scene = 0; scene < 2; scene++) {
    // Each background file is an 800 by 600 JPEG followed by 800*600 bytes of plane data: 0 where
    // the ground is open, 255 where it is solid.
    std::vector<Rgba> ground(800 * 600);
    Bytes plane(800 * 600);
    for (int y = 0; y < 600; y++) {
      for (int x = 0; x < 800; x++) {
        // The open sky lies above a sine horizon at y = 250 at x=0 in scene 0; scene 1 shifts the
        // phase by one radian. Scene 0 also opens the rectangle 150<x<650, 400<y<520.
        bool open = y < 250 - 60 * std::sin(x * 0.01f + scene) ||
                    (scene == 0 && y > 400 && y < 520 && x > 150 && x < 650);
        ground[y * 800 + x] = scene == 0 ? Rgba{70, uint8_t(110 + y / 10), 50, 255}
                                         : Rgba{uint8_t(140 + y / 10), 110, 70, 255};
        plane[y * 800 + x] = open ? 0 : 255;
      }
    }
    Bytes file = EncodeJpeg(800, 600, ground);
    file.insert(file.end(), plane.begin(), plane.end());
    WriteTextFile("_a_back" + std::to_string(scene) + ".jpg", Bytes2String(file));
  }
  // Scene 0 uses all five layer names; scene 1 reuses the sky and the branch and places the rock
  // again with another rectangle.
  LevelRecord skyLayer{"sky", {-400, 0, 400, 300}};
  LevelRecord lake{"water", {-250, -220, 250, -100}, 0, {0.5f, 1.0f}};
  LevelRecord spray{"spray", {-60, -200, 60, -150}};
  LevelRecord branch{"leaves1", {150, 150, 350, 250}, -10, {0, 0}, 1};
  LevelRecord rock{"rock", {-300, -280, -200, -230}, 15};
  WriteTextFile("level0.lev", LevelBytes({skyLayer, lake, spray, branch, rock}));
  LevelRecord boulder{"rock", {100, -100, 300, 0}, -20};
  WriteTextFile("level1.lev", LevelBytes({skyLayer, boulder, branch}));
}

// Each test runs in a scratch folder with its own software device. The global settings are saved
// in SetUp and restored in TearDown, and the fixture files must exist before the scene data is
// loaded.
class ScenePictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSqrtTable();
    // Settings are process globals, so these copies let TearDown put back what other tests expect.
    savedSettings = settings;
    savedExtended = extendedSettings;
    // Files are written and loaded by relative name, so the scratch folder becomes the working
    // directory until TearDown.
    oldDir = std::filesystem::current_path();
    std::filesystem::current_path(dataDir.Path());
    direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = kWidth;
    parameters.BackBufferHeight = kHeight;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device);
    // An ASSERT in SetUp ends SetUp at once, and the test body does not run without a device.
    ASSERT_NE(device, nullptr);
    ApplyDefaultRenderStates();
    WriteFixtureContent();
    extendedSettings.sceneCount = 2;
    settings.startScene = 0;
    settings.dayCycle = 0;
    settings.showTime = 0;
    // A fixed seed gives the same random sequence each run, which the pixel comparison depends on.
    SeedRandom(1234);
    // Follows the scene start-up order: reset, pick the next scene, load the scene data, then
    // start the first scene.
    ResetSceneSchedule();
    ResetSceneDrawing();
    nextScene = StartScene();
    LoadSceneData();
    StartFirstScene();
    // With 20 ms frames and a 1000 ms interval, the change begins after 50 frames.
    sceneOnShow.changeInterval = 1000.0f;
    sceneView.clock = 0.0f;
    frameDelta = 20.0f;
  }
  void TearDown() override {
    // The file cache outlives the test, so the shared names are released here. Textures are
    // released one at a time from the first record until none remain.
    for (const char* name : {"level0.lev", "level1.lev", "gameobjs.txt"}) ReleaseFileByName(name);
    while (textureManager.count > 0) textureManager.ReleaseTexture(textureManager.records[0]);
    // These still point at the background textures just released and are cleared.
    sceneOnShow.background = nullptr;
    sceneChange.incomingBackground = nullptr;
    ReleaseDevice();
    std::filesystem::current_path(oldDir);
    settings = savedSettings;
    extendedSettings = savedExtended;
    ResetSceneSchedule();
    ResetSceneDrawing();
  }

  void Frames(int count) {
    for (int i = 0; i < count; i++) {
      device->BeginScene();
      // Each frame starts from opaque black, so any pixel the scene leaves undrawn reads as black.
      device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
      sceneState.Frame();
      device->EndScene();
    }
  }

  // Returns packed RGB, 3 bytes a pixel and kWidth * 3 bytes a row, which is the stride passed to
  // stbi_write_png.
  std::vector<uint8_t> BackBuffer() {
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    IDirect3DSurface8* surface = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface);
    D3DLOCKED_RECT locked;
    surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    for (int y = 0; y < kHeight; y++) {
      // Rows are stepped by locked.Pitch, which can exceed kWidth * 4. In X8R8G8B8, red is bits 16
      // to 23, green 8 to 15 and blue 0 to 7; the top byte is dropped.
      const uint32_t* row = reinterpret_cast<const uint32_t*>(
          static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch));
      for (int x = 0; x < kWidth; x++) {
        uint8_t* out = &rgb[(size_t(y) * kWidth + x) * 3];
        out[0] = uint8_t(row[x] >> 16);
        out[1] = uint8_t(row[x] >> 8);
        out[2] = uint8_t(row[x]);
      }
    }
    surface->UnlockRect();
    surface->Release();
    return rgb;
  }

  // Channels may differ by a few levels; a few pixels on edges may differ more.
  void ExpectMatchesReference(const std::string& name) {
    std::string reference = std::string(VG_TEST_SOURCE_DIR) + "/scene/reference/" + name + ".png";
    std::vector<uint8_t> actual = BackBuffer();
    int width = 0, height = 0, channels = 0;
    // Requests 3 channels whatever the file holds; width and height report the file's own size.
    uint8_t* expected = stbi_load(reference.c_str(), &width, &height, &channels, 3);
    // FAIL returns from this function after the new reference is written, so the first run fails
    // and later runs compare against that file.
    if (expected == nullptr) {
      stbi_write_png(reference.c_str(), kWidth, kHeight, 3, actual.data(), kWidth * 3);
      FAIL() << "no reference yet; wrote " << reference;
    }
    int different = 0;
    if (width == kWidth && height == kHeight) {
      for (size_t i = 0; i < actual.size(); i += 3) {
        for (int c = 0; c < 3; c++) {
          // A pixel counts once when any of its channels differs by more than 6 levels.
          if (std::abs(int(actual[i + c]) - int(expected[i + c])) > 6) {
            different++;
            break;
          }
        }
      }
    } else {
      different = kWidth * kHeight;
    }
    stbi_image_free(expected);
    std::string actualPath = std::string(VG_TEST_SOURCE_DIR) + "/scene/reference/" + name +
                             ".actual.png";
    // The limit is 200*150/200 = 150 pixels. At 151 the test fails and the actual picture is
    // written; otherwise any .actual.png left by an earlier run is removed.
    if (different > kWidth * kHeight / 200) {
      stbi_write_png(actualPath.c_str(), kWidth, kHeight, 3, actual.data(), kWidth * 3);
      ADD_FAILURE() << name << ": " << different << " pixels differ; wrote " << actualPath;
    } else {
      std::filesystem::remove(actualPath);
    }
  }

  Settings savedSettings;
  ExtendedSettings savedExtended;
  // The scratch folder holding the fixture files; it is the working directory during each test.
  TempDir dataDir;
  std::filesystem::path oldDir;
};

TEST_F(ScenePictureTest, SceneOnShowAndAChangeHalfFadedIn) {
  // 40 frames are 800 ms, before the 1000 ms interval ends, so the first scene is still shown
  // unchanged.
  Frames(40);
  ExpectMatchesReference("scene_shown");
  // The change starts after 1 s; 4.5 s into it the second scene is half faded in.
  Frames(10 + 225);
  // These stop the test before the comparison if the change has finished or is still in its first
  // half.
  ASSERT_GT(sceneChange.countdown, 0.0f);
  ASSERT_LT(sceneChange.countdown, 3000.0f);
  ExpectMatchesReference("scene_changing");
  // 100 more frames are 2000 ms, which is enough for the countdown to run out.
  Frames(100);
  ASSERT_EQ(shownScene, 1);
  ExpectMatchesReference("scene_changed");
}

}  // namespace
