// The scene schedule over a headless software device, with eight one-placement scenes and their
// backgrounds in a scratch folder.
#include "scene/scene_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/frame_driver.h"
#include "core/file_cache.h"
#include "core/frame_clock.h"
#include "core/settings.h"
#include "draw/texture_manager.h"
#include "math/scalar.h"
#include "render/device.h"
#include "scene/levels.h"
#include "scene/scene_draw.h"
#include "scene/sun_light.h"
#include "support/content_builders.h"
#include "support/picture_files.h"
#include "support/temp_files.h"

namespace {

class SceneScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSqrtTable();
    savedSettings = settings;
    savedExtended = extendedSettings;
    oldDir = std::filesystem::current_path();
    std::filesystem::current_path(dataDir.Path());
    device = gpu.device;
    Bytes picture = EncodeTga(4, 4, SolidPixels(4, 4, 0x406080));
    WriteTextFile("rock.tga", std::string(picture.begin(), picture.end()));
    WriteTextFile("gameobjs.txt", "[a/] rock=rock.tga spray=rock.tga [/a]\r\n");
    Bytes background = EncodeJpeg(8, 8, SolidPixels(8, 8, 0x204060));
    for (int scene = 0; scene < kMaxScenes; scene++) {
      WriteTextFile("level" + std::to_string(scene) + ".lev",
                    LevelBytes({{"rock", {-10, -10, 10, 10}}, {"spray", {-50, -50, 50, 50}}}));
      WriteTextFile("_a_back" + std::to_string(scene) + ".jpg",
                    std::string(background.begin(), background.end()));
    }
    settings.sceneChangeTime = 0;
    settings.dayCycle = 0;
    frameDelta = 20.0f;
  }
  void TearDown() override {
    for (int scene = 0; scene < kMaxScenes; scene++) {
      ReleaseFileByName(("level" + std::to_string(scene) + ".lev").c_str());
    }
    ReleaseFileByName("gameobjs.txt");
    while (textureManager.count > 0) textureManager.ReleaseTexture(textureManager.records[0]);
    sceneOnShow.background = nullptr;
    sceneChange.incomingBackground = nullptr;
    device = nullptr;
    std::filesystem::current_path(oldDir);
    settings = savedSettings;
    extendedSettings = savedExtended;
    ResetSceneSchedule();
    ResetSceneDrawing();
  }

  // The scene part of the saver's start-up.
  void Start(int sceneCount, int startScene) {
    extendedSettings.sceneCount = uint8_t(sceneCount);
    settings.startScene = startScene;
    ResetSceneSchedule();
    ResetSceneDrawing();
    nextScene = StartScene();
    sceneOnShow.changeInterval = 30000.0f;
    LoadSceneData();
    StartFirstScene();
  }

  void Frames(int count) {
    for (int i = 0; i < count; i++) UpdateScene();
  }

  Settings savedSettings;
  ExtendedSettings savedExtended;
  TempDir dataDir;
  std::filesystem::path oldDir;
  HeadlessDevice gpu;
};

TEST_F(SceneScheduleTest, EightScenesFromTheLastChangeToTheFirstAfterThirtySeconds) {
  Start(8, 7);
  ASSERT_NE(sceneOnShow.background, nullptr);
  EXPECT_STREQ(sceneOnShow.background->name, "_a_back7.jpg");
  Frames(1500);
  EXPECT_EQ(sceneChange.timer, -1.0f);
  EXPECT_EQ(nextScene, 7);
  Frames(1);
  EXPECT_EQ(nextScene, 0);
  EXPECT_EQ(shownScene, 7);
  ASSERT_NE(sceneChange.incomingBackground, nullptr);
  EXPECT_STREQ(sceneChange.incomingBackground->name, "_a_back0.jpg");
  EXPECT_EQ(sceneChange.countdown, 5980.0f);

  // The countdown falls by one frame time per frame, and twice in the frame it reaches 3000.
  int doubleSteps = 0;
  int ring = sprayRing.next;
  while (sceneChange.countdown > 0.0f) {
    float before = sceneChange.countdown;
    Frames(1);
    if (sceneChange.countdown > 0.0f && before - sceneChange.countdown == 40.0f) {
      doubleSteps++;
      EXPECT_GT(before, 3000.0f);
      EXPECT_LE(sceneChange.countdown, 3000.0f);
    }
    // No new puffs while the change runs.
    // (The frame that completes the change draws the incoming scene with the countdown no longer above 0.)
    if (sceneChange.countdown > 0.0f) {
      ASSERT_EQ(sprayRing.next, ring);
    }
  }
  EXPECT_EQ(doubleSteps, 1);
  EXPECT_EQ(shownScene, 0);
  EXPECT_STREQ(sceneOnShow.background->name, "_a_back0.jpg");
  EXPECT_EQ(sceneChange.incomingBackground, nullptr);
  EXPECT_EQ(textureManager.FindTexture("_a_back7.jpg"), nullptr);
  EXPECT_EQ(sceneOnShow.timer, -1.0f);
  // The remaining frame of the change looks like the scene itself; then the timer restarts.
  Frames(2);
  EXPECT_EQ(sceneOnShow.timer, 0.0f);
  EXPECT_EQ(sceneChange.timer, -1.0f);
  Frames(1);
  EXPECT_EQ(sceneOnShow.timer, 20.0f);
}

TEST_F(SceneScheduleTest, OneVeryLongFrameStillCompletesTheChange) {
  for (float longFrame : {4000.0f, 9000.0f}) {
    Start(3, 0);
    Frames(1501);
    ASSERT_EQ(sceneChange.countdown, 5980.0f);
    frameDelta = longFrame;
    Frames(1);
    frameDelta = 20.0f;
    EXPECT_EQ(sceneChange.countdown, 0.0f) << longFrame;
    EXPECT_EQ(shownScene, 1) << longFrame;
    EXPECT_STREQ(sceneOnShow.background->name, "_a_back1.jpg");
    EXPECT_EQ(sceneChange.incomingBackground, nullptr);
    Frames(400);
    EXPECT_EQ(nextScene, 1) << longFrame;
    // Spray puffs again once the change is over.
    EXPECT_GT(sprayRing.next, 0);
    while (textureManager.count > 0) textureManager.ReleaseTexture(textureManager.records[0]);
    sceneOnShow.background = nullptr;
  }
}

// A machine suspended for hours hands the first frame after resume its whole length. From half a
// minute to ten hours, in a scene and in either half of a change, the run goes on with the next
// scene fully shown, the light where the cycle puts it and the schedule running as before.
TEST_F(SceneScheduleTest, SleepsOfHalfAMinuteToTenHoursGoOnWithTheNextScene) {
  // Frames of 100 ms keep the test short; the schedule treats them as any ordinary frame.
  const float frame = 100.0f;
  const float sleeps[] = {30000.0f, 3600000.0f, 36000000.0f};
  const int framesBeforeSleep[] = {20, 301 + 10, 301 + 40};  // in a scene, first half, second half
  for (float sleep : sleeps) {
    for (int before : framesBeforeSleep) {
      Start(3, 0);
      frameDelta = frame;
      settings.dayCycle = 1;
      // The light has just changed, so the tint is on its way to the new one.
      lightCycle.timer = kLightStepTime - frame * float(before - 10);
      Frames(before);
      ASSERT_NE(currentTint.r, targetTint.r);
      const int variant = lightCycle.variant;
      const float light = lightCycle.timer;
      frameDelta = sleep;
      Frames(1);
      frameDelta = frame;
      const std::string at = std::to_string(int(sleep)) + " ms after " + std::to_string(before) + " frames";
      EXPECT_EQ(shownScene, 1) << at;
      EXPECT_EQ(nextScene, 1) << at;
      EXPECT_EQ(sceneChange.countdown, 0.0f) << at;
      EXPECT_EQ(sceneChange.incomingBackground, nullptr) << at;
      EXPECT_STREQ(sceneOnShow.background->name, "_a_back1.jpg") << at;
      for (float c : {currentTint.r, currentTint.g, currentTint.b, currentTint.a}) {
        EXPECT_TRUE(c >= 0.0f && c <= 1.0f) << at << ": tint " << c;
      }
      // The light steps as often as the cycle would have stepped during the sleep.
      const int steps = int((double(light) + sleep) / kLightStepTime);
      EXPECT_EQ(lightCycle.variant, (variant + steps) % 3) << at;
      EXPECT_GE(lightCycle.timer, 0.0f) << at;
      EXPECT_LE(lightCycle.timer, kLightStepTime) << at;
      // Then twenty seconds change the light once, and the next change comes on time.
      int lightChanges = 0;
      for (int i = 0; i < 200; i++) {
        int was = lightCycle.variant;
        Frames(1);
        lightChanges += lightCycle.variant != was;
      }
      EXPECT_EQ(lightChanges, 1) << at;
      EXPECT_EQ(shownScene, 1) << at;
      Frames(100);
      EXPECT_EQ(nextScene, 1) << at;
      Frames(1);
      EXPECT_EQ(nextScene, 2) << at;
      EXPECT_GT(sceneChange.countdown, 0.0f) << at;
      while (textureManager.count > 0) textureManager.ReleaseTexture(textureManager.records[0]);
      sceneOnShow.background = nullptr;
      sceneChange.incomingBackground = nullptr;
    }
  }
}

TEST_F(SceneScheduleTest, EternityStillChangesTheSceneAtSixteenMillisecondFrames) {
  // A float timer stops gaining 16 ms at 268,435,456 ms and never reaches "eternity".
  Start(3, 0);
  sceneOnShow.changeInterval = 600000000.0f;
  frameDelta = 16.0f;
  sceneOnShow.timer = 600000000.0 - 16.0 * 10;
  Frames(10);
  EXPECT_GT(sceneOnShow.timer, 0.0);
  Frames(1);
  EXPECT_EQ(sceneOnShow.timer, -1.0);
  EXPECT_GT(sceneChange.countdown, 0.0f);
}

TEST_F(SceneScheduleTest, ASingleSceneNeverChanges) {
  Start(1, 0);
  int textures = textureManager.count;
  Frames(2000);
  EXPECT_EQ(sceneOnShow.timer, 0.0f);
  EXPECT_EQ(sceneChange.timer, -1.0f);
  EXPECT_EQ(nextScene, 0);
  EXPECT_EQ(sceneChange.incomingBackground, nullptr);
  EXPECT_EQ(textureManager.count, textures);
}

// The design shows such a scene on an empty background; one line says why, once a run.
TEST_F(SceneScheduleTest, ABackgroundThatCannotBeLoadedIsNamedOnceOnStderr) {
  WriteTextFile("_a_back1.jpg", "not a picture");
  testing::internal::CaptureStderr();
  Start(8, 1);
  EXPECT_EQ(sceneOnShow.background, nullptr);
  EXPECT_EQ(LoadSceneBackground(1), nullptr);
  ASSERT_NE(LoadSceneBackground(2), nullptr);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("_a_back1.jpg"), std::string::npos) << said;
  EXPECT_EQ(said.find("_a_back1.jpg"), said.rfind("_a_back1.jpg")) << said;
  EXPECT_EQ(said.find("_a_back2.jpg"), std::string::npos) << said;
}

// A background that does not decode is a missing one; a large one that is broken or not twice
// the plain size gives way to the plain one; each with one line naming the file.
TEST_F(SceneScheduleTest, BackgroundsThatDoNotDecodeOrAreNotTheirSizeFallBackWithOneLineEach) {
  auto write = [](const std::string& name, const Bytes& picture, int planeBytes) {
    Bytes file = picture;
    file.insert(file.end(), size_t(planeBytes), 0x80);
    WriteTextFile(name, std::string(file.begin(), file.end()));
  };
  Bytes plain = EncodeJpeg(800, 600, SolidPixels(800, 600, 0x204060));
  write("_a_back1.jpg", DeclaringSize(EncodeJpeg(8, 8, SolidPixels(8, 8, 0)), 65000, 65000), 64);
  write("_a_back2@2x.jpg", DeclaringSize(EncodeJpeg(8, 8, SolidPixels(8, 8, 0)), 65000, 65000), 64);
  write("_a_back2.jpg", plain, 800 * 600);
  write("_a_back3@2x.jpg", plain, 800 * 600);  // a plain picture under the large name
  write("_a_back3.jpg", plain, 800 * 600);
  write("_a_back4@2x.jpg", EncodeJpeg(1600, 1200, SolidPixels(1600, 1200, 0x204060)), 1600 * 1200);
  largePictures = true;
  testing::internal::CaptureStderr();
  TextureRecord* missing = LoadSceneBackground(1);
  TextureRecord* broken = LoadSceneBackground(2);
  TextureRecord* small = LoadSceneBackground(3);
  TextureRecord* large = LoadSceneBackground(4);
  textureManager.ReleaseTexture(broken);
  textureManager.ReleaseTexture(small);
  broken = LoadSceneBackground(2);  // the next time round: nothing said again
  small = LoadSceneBackground(3);
  std::string said = testing::internal::GetCapturedStderr();
  largePictures = false;
  EXPECT_EQ(missing, nullptr);
  ASSERT_NE(broken, nullptr);
  EXPECT_STREQ(broken->name, "_a_back2.jpg");
  EXPECT_EQ(broken->scale, 1);
  ASSERT_NE(small, nullptr);
  EXPECT_STREQ(small->name, "_a_back3.jpg");
  EXPECT_EQ(small->scale, 1);
  ASSERT_NE(large, nullptr);
  EXPECT_STREQ(large->name, "_a_back4@2x.jpg");
  EXPECT_EQ(large->scale, 2);
  for (const char* name : {"_a_back1.jpg", "_a_back2@2x.jpg", "_a_back3@2x.jpg"}) {
    EXPECT_NE(said.find(name), std::string::npos) << name << ": " << said;
    EXPECT_EQ(said.find(name), said.rfind(name)) << name << ": " << said;
  }
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;
}

TEST_F(SceneScheduleTest, DayCycleStepsTheLightEveryTwentySeconds) {
  Start(1, 0);
  Frames(1000);
  EXPECT_EQ(lightCycle.variant, 2);
  settings.dayCycle = 1;
  ResetSceneSchedule();
  // Changes in the frames that pass 20, 40, 60 and 80 s.
  const int expected[] = {0, 1, 2, 0};
  int frame = 0;
  for (int variant : expected) {
    Frames(1000 - (frame > 0));
    EXPECT_NE(lightCycle.variant, variant);
    Frames(1);
    frame += 1000;
    EXPECT_EQ(lightCycle.variant, variant) << frame;
  }
  EXPECT_EQ(targetTint.r, 0.67f);
  EXPECT_EQ(targetTint.b, 1.0f);
}

TEST_F(SceneScheduleTest, TheSunLightsTheFirstFrameAndWithoutAPlaceTheLightCycles) {
  ScopedEnv noStoredPlace("VESPERGLEN_REGISTRY", (dataDir.Path() + "/none.reg").c_str());
  ScopedEnv night("VESPERGLEN_WALL_CLOCK", "2026-06-21 02:00");
  settings.dayCycle = kLightFollowsSun;
  {
    ScopedEnv berlin("TZ", "Europe/Berlin");
    tzset();
    Start(1, 0);
    Frames(1);
    EXPECT_NEAR(currentTint.r, SunTint(-90.0).r, 1e-6);
    Frames(1001);
    EXPECT_EQ(lightCycle.variant, 2);
  }
  ScopedEnv utc("TZ", "UTC");
  tzset();
  testing::internal::CaptureStderr();
  Start(1, 0);
  Frames(1001);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(lightCycle.variant, 0);
}

}  // namespace
