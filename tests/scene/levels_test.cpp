/*
 * Covers three things: reading placement records from level bytes into a placement table, clamping
 * the scene count and start scene to range, and loading levels through the file cache.
 * ReadPlacements matches each record's name against the object list, taking the last entry with
 * that name. It limits the count to the records actually present and to the table size.
 * SceneDataTest moves the working directory into a temporary folder and writes a picture, an
 * object list and two levels there. Afterwards it restores the directory, settings and textures,
 * and the tests call LoadSceneData before StartFirstScene.
 */
#include "scene/levels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/settings.h"
#include "data/object_list.h"
#include "support/content_builders.h"

namespace {

class LevelReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zeroing the list starts the count at 0 and leaves every unused name empty.
    std::memset(&list, 0, sizeof list);
    table = PlacementTable{};
    // "rock" sits at indices 0 and 2, so a test can see which duplicate a record resolves to.
    for (const char* name : {"rock", "sky", "rock", "tree"}) {
      std::strcpy(list.entries[list.count++].name, name);
    }
  }

  void Read(const std::string& bytes, bool keepTimers = false) {
    ReadPlacements(&table, list, reinterpret_cast<const unsigned char*>(bytes.data()),
                   int(bytes.size()), keepTimers);
  }

  ObjectList list;
  PlacementTable table;
};

TEST_F(LevelReadTest, RecordsFillTheSlotsWithTheLastEntryOfTheirName) {
  // The rectangle runs from 100 to -100 and from 50 to -50, so it is 200 wide, 100 high and
  // centred on x 0.
  LevelRecord rock{"rock", {100, 50, -100, -50}, 12.5f, {3, 4}, 1, 1};
  LevelRecord sky{"sky", {-400, 300, 400, 0}, 0, {0, 0}, 0, 0};
  Read(LevelBytes({rock, sky}));
  ASSERT_EQ(table.placementCount, 2);
  const Placement& first = table.placements[0];
  EXPECT_EQ(first.entry, &list.entries[2]);
  EXPECT_EQ(table.placements[1].entry, &list.entries[1]);
  // A mirrored rectangle has the same size and centre as the normalised one.
  EXPECT_EQ(first.rect.Width(), 200.0f);
  EXPECT_EQ(first.rect.Height(), 100.0f);
  EXPECT_EQ(first.rect.Center().x, 0.0f);
  EXPECT_EQ(first.angle, 12.5f);
  EXPECT_EQ(first.params.y, 4.0f);
  EXPECT_EQ(first.mirror, 1);
  EXPECT_EQ(first.behind, 1);
  // The test only bounds the starting timer to 0..500, so any value in that range passes.
  EXPECT_GE(first.timer, 0.0f);
  EXPECT_LT(first.timer, 500.0f);
  EXPECT_EQ(first.animated, 0);
}

TEST_F(LevelReadTest, UnknownNamesLeaveNoStaleEntryAndTimersSurviveAChange) {
  Read(LevelBytes({{"tree"}, {"rock"}}));
  table.placements[0].timer = 1234.0f;
  table.placements[1].animated = 1;
  // With keepTimers true, slot 0 keeps the 1234 written above, even though its name no longer
  // matches.
  Read(LevelBytes({{"bush"}}), true);
  EXPECT_EQ(table.placementCount, 1);
  EXPECT_EQ(table.placements[0].entry, nullptr);
  EXPECT_EQ(table.placements[0].timer, 1234.0f);
  // Slots past the count are left as they were.
  EXPECT_EQ(table.placements[1].entry, &list.entries[2]);
  EXPECT_EQ(table.placements[1].animated, 1);
  // A name filling all 32 bytes has no terminator and matches nothing.
  Read(LevelBytes({{std::string(32, 'r')}}));
  EXPECT_EQ(table.placements[0].entry, nullptr);
}

TEST_F(LevelReadTest, CountsAreTakenOnlyAsFarAsTheFileAndTableReach) {
  Read(LevelBytes({}));
  EXPECT_EQ(table.placementCount, 0);
  // The second argument is the announced count; a negative one yields no placements.
  Read(LevelBytes({{"rock"}}, -5));
  EXPECT_EQ(table.placementCount, 0);
  // Three records announced, two and a half present.
  std::string bytes = LevelBytes({{"rock"}, {"sky"}, {"tree"}}, 3);
  // Removing 30 bytes cuts the third record short, so only the two whole ones are read.
  bytes.resize(bytes.size() - 30);
  Read(bytes);
  EXPECT_EQ(table.placementCount, 2);
  std::vector<LevelRecord> many(kMaxPlacements + 5, LevelRecord{"tree"});
  Read(LevelBytes(many));
  EXPECT_EQ(table.placementCount, kMaxPlacements);
  Read(std::string(30, '\0'));
  EXPECT_EQ(table.placementCount, 0);
}

TEST(SceneSettingsTest, SceneCountAndStartSceneAreTakenIntoRange) {
  // settings and extendedSettings are globals, so they are saved here and restored at the end for
  // later tests.
  Settings savedSettings = settings;
  ExtendedSettings savedExtended = extendedSettings;
  // Each pair is a stored count and the expected result: 0 rises to 1, and anything above 8 drops
  // to 8.
  const int counts[][2] = {{0, 1}, {1, 1}, {5, 5}, {8, 8}, {9, 8}, {255, 8}};
  for (const auto& count : counts) {
    extendedSettings.sceneCount = uint8_t(count[0]);
    EXPECT_EQ(SceneCount(), count[1]) << count[0];
  }
  extendedSettings.sceneCount = 4;
  // With 4 scenes, a start outside 0..3 gives 0, and the stored setting itself stays unchanged.
  const int starts[][2] = {{-1, 0}, {0, 0}, {3, 3}, {4, 0}, {7, 0}};
  for (const auto& start : starts) {
    settings.startScene = start[0];
    EXPECT_EQ(StartScene(), start[1]) << start[0];
    EXPECT_EQ(settings.startScene, start[0]);
  }
  settings = savedSettings;
  extendedSettings = savedExtended;
}

}  // namespace

// Levels through the file cache, with the object list and backgrounds in a scratch folder.
#include <filesystem>

#include "core/file_cache.h"
#include "draw/texture_manager.h"
#include "render/device.h"
#include "scene/scene_schedule.h"
#include "support/picture_files.h"
#include "support/temp_files.h"

namespace {

class SceneDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings = settings;
    savedExtended = extendedSettings;
    oldDir = std::filesystem::current_path();
    // Relative file names now resolve inside the temporary folder until TearDown switches back.
    std::filesystem::current_path(dataDir.Path());
    device = gpu.device;
    Bytes picture = EncodeTga(4, 4, SolidPixels(4, 4, 0x406080));
    WriteTextFile("rock.tga", std::string(picture.begin(), picture.end()));
    WriteTextFile("gameobjs.txt", "[a/] rock=rock.tga sky=rock.tga [/a]\r\n");
    WriteTextFile("level0.lev", LevelBytes({{"rock"}}));
    WriteTextFile("level1.lev", LevelBytes({{"sky"}, {"rock"}}));
  }
  void TearDown() override {
    for (const char* name : {"level0.lev", "level1.lev", "level2.lev", "gameobjs.txt"}) {
      ReleaseFileByName(name);
    }
    while (textureManager.count > 0) textureManager.ReleaseTexture(textureManager.records[0]);
    sceneOnShow.background = nullptr;
    device = nullptr;
    std::filesystem::current_path(oldDir);
    settings = savedSettings;
    extendedSettings = savedExtended;
  }

  Settings savedSettings;
  ExtendedSettings savedExtended;
  TempDir dataDir;
  std::filesystem::path oldDir;
  HeadlessDevice gpu;
};

TEST_F(SceneDataTest, LevelsAreReadOnceAndServedFromTheCacheAfterwards) {
  extendedSettings.sceneCount = 2;
  settings.startScene = 1;
  LoadSceneData();
  // The level files are deleted after loading, so the reads below can only be served from the
  // cache.
  std::filesystem::remove("level0.lev");
  std::filesystem::remove("level1.lev");
  StartFirstScene();
  EXPECT_EQ(shownScene, 1);
  EXPECT_EQ(sceneChange.countdown, 0.0f);
  ASSERT_EQ(placementTable.placementCount, 2);
  // level1.lev lists sky before rock, so slot 0 holds sky.
  EXPECT_STREQ(placementTable.placements[0].entry->name, "sky");
  // No background picture: the scene is shown without one.
  EXPECT_EQ(sceneOnShow.background, nullptr);
  // Scene 0 is read from the cache too, and its level has one record.
  LoadPlacements(0, false);
  EXPECT_EQ(placementTable.placementCount, 1);
}

TEST_F(SceneDataTest, EveryLevelOfTheRotationMustBePresentAtStart) {
  extendedSettings.sceneCount = 3;
  // A count of 3 needs level2.lev, which is never written, so loading exits with code 1.
  EXPECT_EXIT(LoadSceneData(), ::testing::ExitedWithCode(1), "Can't load level2.lev");
  // A single scene needs only its own level.
  extendedSettings.sceneCount = 1;
  // A start of -1 is out of range and falls back to scene 0, so level1.lev is not needed.
  settings.startScene = -1;
  std::filesystem::remove("level1.lev");
  LoadSceneData();
  StartFirstScene();
  EXPECT_EQ(shownScene, 0);
  EXPECT_EQ(placementTable.placementCount, 1);
}

}  // namespace
