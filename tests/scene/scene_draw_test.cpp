// The scene passes against a recording device: what is drawn, where, with which texture,
// colour and states. Textures are real (made on a headless device) so each has its own pointer.
#include "scene/scene_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "core/frame_clock.h"
#include "data/object_list.h"
#include "draw/quads.h"
#include "draw/texture_manager.h"
#include "math/scalar.h"
#include "render/device.h"
#include "render/drawing_space.h"
#include "scene/levels.h"
#include "support/picture_files.h"
#include "support/recording_device.h"

namespace {

class SceneDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSqrtTable();
    ResetSceneDrawing();
    objectList = ObjectList{};
    placementTable = PlacementTable{};
    sceneView.base.SetIdentity();
    sceneView.base.PreTranslate(0.0f, 0.0f, 50.0f);
    sceneView.clock = 0.0f;
    frameDelta = 20.0f;
    device = &recorder;
  }
  void TearDown() override {
    for (IDirect3DTexture8* texture : textures) texture->Release();
    device = nullptr;
  }

  // An object-list entry named `name` with a texture of the given size.
  ObjectListEntry* Entry(const char* name, int width = 64, int height = 64) {
    IDirect3DTexture8* texture = nullptr;
    gpu.device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    textures.push_back(texture);
    records.emplace_back();
    TextureRecord& record = records.back();
    std::snprintf(record.name, sizeof record.name, "%s.tga", name);
    record.width = width;
    record.height = height;
    record.texture = texture;
    ObjectListEntry& entry = objectList.entries[objectList.count++];
    std::snprintf(entry.name, sizeof entry.name, "%s", name);
    entry.texture = &record;
    entry.model = nullptr;
    return &entry;
  }

  Placement& Place(ObjectListEntry* entry, float x0, float y0, float x1, float y1) {
    Placement& placement = placementTable.placements[placementTable.placementCount++];
    placement = Placement{};
    placement.entry = entry;
    placement.rect.Set(x0, y0, x1, y1);
    return placement;
  }

  std::vector<const RecordedDraw*> DrawsWith(const ObjectListEntry* entry) const {
    std::vector<const RecordedDraw*> found;
    for (const RecordedDraw& draw : recorder.draws) {
      if (draw.texture == entry->texture->texture) found.push_back(&draw);
    }
    return found;
  }

  HeadlessDevice gpu;
  RecordingDevice recorder;
  std::vector<IDirect3DTexture8*> textures;
  std::deque<TextureRecord> records;  // entries point into it
};

// Strip order of a sprite: upper right, lower right, upper left, lower left.
SpriteVertex Corner(const RecordedDraw* draw, int index) { return draw->Vertex<SpriteVertex>(index); }

TEST(PlacementKindTest, KindsFollowTheFirstMatchingNameTest) {
  EXPECT_EQ(PlacementKindOf("waterfall_left"), PlacementKind::kWaterfall);
  EXPECT_EQ(PlacementKindOf("water2"), PlacementKind::kWater);
  EXPECT_EQ(PlacementKindOf("skywater"), PlacementKind::kSky);
  EXPECT_EQ(PlacementKindOf("spray_big"), PlacementKind::kSpray);
  EXPECT_EQ(PlacementKindOf("leaves10"), PlacementKind::kLeaves1);
  EXPECT_EQ(PlacementKindOf("leaves2b"), PlacementKind::kLeaves2);
  EXPECT_EQ(PlacementKindOf("leaves"), PlacementKind::kLeaves);
  EXPECT_EQ(PlacementKindOf("Sky"), PlacementKind::kPlain);
}

TEST_F(SceneDrawTest, PassesDrawInOrderAndSkipPlacementsWithNothingToDraw) {
  ObjectListEntry* sky = Entry("sky");
  ObjectListEntry* rock = Entry("rock");
  ObjectListEntry* behind = Entry("hill");
  ObjectListEntry skyModel{"skymodel", nullptr, nullptr};
  Place(rock, -10, -10, 10, 10);
  Place(&skyModel, 0, 0, 10, 10);
  Place(nullptr, 0, 0, 10, 10);
  Place(behind, -400, 0, 400, -300).behind = 1;
  Place(sky, -400, 300, 400, 0);
  DrawScene(nullptr);
  // Animated layers first (sky and the behind placement, in slot order), then the background,
  // then the plain pictures over it; nothing for the slot with no entry, nor for a sky that has
  // no picture to take its size from.
  ASSERT_EQ(recorder.draws.size(), 4u);
  EXPECT_EQ(recorder.draws[0].texture, behind->texture->texture);
  EXPECT_EQ(recorder.draws[1].texture, sky->texture->texture);
  EXPECT_EQ(recorder.draws[2].texture, nullptr);
  EXPECT_FLOAT_EQ(Corner(&recorder.draws[2], 1).position.x, -400.0f);
  EXPECT_EQ(recorder.draws[3].texture, rock->texture->texture);
  EXPECT_EQ(recorder.RenderState(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
  EXPECT_EQ(recorder.StageState(0, D3DTSS_MAGFILTER), DWORD(D3DTEXF_LINEAR));
  EXPECT_EQ(DrawTint.r, 1.0f);
}

TEST_F(SceneDrawTest, SkyFitsItsTextureToTheHeightAndMirrorsByReversingU) {
  ObjectListEntry* sky = Entry("sky", 512, 256);
  Place(sky, -400, -200, 400, 200);
  sceneView.clock = 1000.0f;
  DrawScene(nullptr);
  const RecordedDraw* draw = DrawsWith(sky)[0];
  // Upper right minus upper left: the whole texture width once (su = 2 * 0.5).
  float ou = -1000.0f * 0.000003f;
  EXPECT_FLOAT_EQ(Corner(draw, 2).u, ou);
  EXPECT_FLOAT_EQ(Corner(draw, 0).u, ou + 1.0f);
  EXPECT_EQ(Corner(draw, 0).color.Packed(), 0xFFFFFFFFu);

  recorder.draws.clear();
  placementTable.placements[0].mirror = 1;
  DrawScene(nullptr);
  draw = DrawsWith(sky)[0];
  EXPECT_FLOAT_EQ(Corner(draw, 2).u, ou + 1.0f);
  EXPECT_FLOAT_EQ(Corner(draw, 0).u, ou);
}

TEST_F(SceneDrawTest, SkyWaterAndLeavesStillMoveAfterEightDays) {
  ObjectListEntry* sky = Entry("sky", 512, 256);
  ObjectListEntry* water = Entry("water2", 64, 128);
  ObjectListEntry* leaves = Entry("leaves");
  Place(sky, -400, -200, 400, 200);
  Place(water, 0, 0, 128, 256).params.Set(0.0f, 2.0f);
  Place(leaves, 0, 0, 100, 50);
  sceneView.clock = 8.0 * 24 * 3600 * 1000;
  placementTable.placements[2].timer = sceneView.clock;
  frameDelta = 16.0f;
  float sky0 = 0, water0 = 0, leaf0 = 0;
  for (int frame = 0; frame < 2; frame++) {
    recorder.draws.clear();
    leafQueue.count = 0;
    DrawScene(nullptr);
    float skyU = Corner(DrawsWith(sky)[0], 2).u;
    float waterV = Corner(DrawsWith(water)[0], 2).v;
    ASSERT_EQ(leafQueue.count, 1);
    float leafAngle = leafQueue.sprites[0].angle;
    // Offsets stay within one texture repeat, where a float still resolves a frame's step.
    EXPECT_LT(std::fabs(skyU), 1.0f);
    if (frame == 1) {
      EXPECT_NEAR(skyU - sky0, -16.0f * 0.000003f, 1e-6f);
      EXPECT_NEAR(waterV - water0, -2.0f * 16.0f * 0.00001f * 0.2f, 1e-6f);
      EXPECT_NE(leafAngle, leaf0);
    }
    sky0 = skyU, water0 = waterV, leaf0 = leafAngle;
    sceneView.clock += frameDelta;
  }
}

TEST_F(SceneDrawTest, WaterfallsTileOneTexelPerUnitAndWaterFlowsSlower) {
  ObjectListEntry* fall = Entry("waterfall_left", 64, 128);
  ObjectListEntry* water = Entry("water2", 64, 128);
  Place(fall, 0, 0, 128, 256).params.Set(0.0f, 2.0f);
  Place(water, 0, 0, 128, 256).params.Set(0.0f, 2.0f);
  sceneView.clock = 5000.0f;
  DrawScene(nullptr);
  const RecordedDraw* fallDraw = DrawsWith(fall)[0];
  const RecordedDraw* waterDraw = DrawsWith(water)[0];
  EXPECT_FLOAT_EQ(Corner(fallDraw, 0).u - Corner(fallDraw, 2).u, 2.0f);
  EXPECT_FLOAT_EQ(Corner(fallDraw, 2).v, -0.1f);
  EXPECT_FLOAT_EQ(Corner(fallDraw, 3).v, -0.1f + 2.0f);
  EXPECT_FLOAT_EQ(Corner(waterDraw, 2).v, -0.02f);
}

TEST_F(SceneDrawTest, SprayPuffsEveryThirtyMillisecondsGlowAdditivelyAndStopDuringAChange) {
  ObjectListEntry* spray = Entry("spray");
  Place(spray, -50, -50, 50, 50);
  for (int frame = 0; frame < 200; frame++) DrawScene(nullptr);
  int live = 0;
  for (const SprayPuff& puff : sprayRing.puffs) live += puff.life > 0.0f;
  // A 100 x 100 spray puffs on every second 20 ms frame; puffs live 2000 ms.
  EXPECT_EQ(live, 50);
  EXPECT_EQ(sprayRing.next, 100);
  for (const SprayPuff& puff : sprayRing.puffs) {
    if (puff.life <= 0.0f) continue;
    EXPECT_GE(puff.x, -50.0f);
    EXPECT_LT(puff.x, 50.0f);
  }
  EXPECT_EQ(recorder.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  recorder.Forget();
  DrawSprayPuffs();
  EXPECT_EQ(recorder.draws.size(), 50u);
  EXPECT_EQ(recorder.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCCOLOR));
  EXPECT_EQ(recorder.RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
  EXPECT_EQ(recorder.RenderState(D3DRS_ZWRITEENABLE), DWORD(FALSE));

  // A fresh puff is a 30-unit square at its spawn point, black; at mid-life it is bright and
  // 8 units higher.
  sprayRing = SprayRing{};
  SpawnSprayPuff(10.0f, 20.0f, spray->texture);
  recorder.Forget();
  frameDelta = 1000.0f;
  DrawSprayPuffs();
  DrawSprayPuffs();
  ASSERT_EQ(recorder.draws.size(), 2u);
  SpriteVertex first = Corner(&recorder.draws[0], 1);
  EXPECT_FLOAT_EQ(first.position.x, 25.0f);
  EXPECT_FLOAT_EQ(first.position.y, 35.0f);
  EXPECT_EQ(first.color.r, 0);
  SpriteVertex middle = Corner(&recorder.draws[1], 1);
  EXPECT_NEAR(middle.position.y, 28.0f + 26.0f, 1e-3f);
  EXPECT_EQ(middle.color.r, 255);

  // During a change the spray's timer runs on, but no puff starts.
  sprayRing = SprayRing{};
  Placement& sprayPlacement = placementTable.placements[0];
  sprayPlacement.timer = 1000.0f;
  UpdateAnimated(&sprayPlacement, ChangeStage{false, 0.0f, true});
  EXPECT_EQ(sprayRing.next, 0);
  EXPECT_EQ(sprayPlacement.timer, 0.0);
  sprayPlacement.timer = 1000.0f;
  UpdateAnimated(&sprayPlacement, kNoChange);
  EXPECT_EQ(sprayRing.next, 1);
}

TEST_F(SceneDrawTest, LeavesSwayOutOfStepAboutTheirEdgeAndAtMost128AreDrawn) {
  ObjectListEntry* leaves = Entry("leaves1");
  ObjectListEntry* plain = Entry("leaves");
  Place(leaves, 0, 0, 100, 50).params.Set(3.0f, 4.0f);
  Place(leaves, 0, 0, 100, 50).mirror = 1;
  Place(plain, -100, 0, 0, 50).angle = 10.0f;
  DrawScene(nullptr);
  ASSERT_EQ(leafQueue.count, 3);
  // Equal timers, the second 400 ms of phase ahead of the first.
  double timer = placementTable.placements[0].timer;
  auto sway = [](float phase) { return 0.5f * Sin(0.003f * phase) + 0.2f * Sin(0.0043f * phase); };
  EXPECT_FLOAT_EQ(leafQueue.sprites[0].angle, sway(timer));
  EXPECT_FLOAT_EQ(leafQueue.sprites[1].angle, sway(timer + 400.0f));
  float plainPhase = 800.0f + placementTable.placements[2].timer;
  EXPECT_FLOAT_EQ(leafQueue.sprites[2].angle,
                  10.0f + 0.6f * Sin(0.0022f * plainPhase) + 0.24f * Sin(0.0038f * plainPhase));
  EXPECT_EQ(leafQueue.sprites[0].color.r, 250);
  EXPECT_EQ(leafQueue.sprites[1].color.r, 255);
  // Swinging about the middle of the left edge, or of the right edge when mirrored.
  EXPECT_EQ(leafQueue.sprites[0].pivot.x, 0.0f);
  EXPECT_EQ(leafQueue.sprites[1].pivot.x, 100.0f);
  EXPECT_EQ(leafQueue.sprites[1].pivot.y, 25.0f);
  std::vector<const RecordedDraw*> drawn = DrawsWith(leaves);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(Corner(drawn[0], 0).color.r, 250);
  EXPECT_EQ(Corner(drawn[1], 0).u, 0.0f);

  placementTable.placementCount = 0;
  for (int i = 0; i < kMaxPlacements; i++) Place(leaves, 0, 0, 10, 10);
  recorder.Forget();
  DrawScene(nullptr);
  EXPECT_EQ(DrawsWith(leaves).size(), size_t(kMaxLeafSprites));
  // The queue is full: further leaves still sway (their phase moves on) but are not queued.
  Placement extra = placementTable.placements[0];
  float phase = leavesPhase;
  UpdateAnimated(&extra, kNoChange);
  EXPECT_EQ(leafQueue.count, kMaxLeafSprites);
  EXPECT_EQ(leavesPhase, phase + 400.0f);
  EXPECT_EQ(extra.animated, 1);
}

TEST_F(SceneDrawTest, TintIsAppliedThenEasedASmallStepPerFrame) {
  Place(Entry("rock"), -10, -10, 10, 10);
  SetTintVariant(0);
  DrawScene(nullptr);
  // This frame still drew neutral; the tint moved 0.6 % of the way for the next one.
  EXPECT_EQ(Corner(&recorder.draws.back(), 0).color.Packed(), 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(currentTint.r, 1.0f - 0.33f * 0.006f);
  EXPECT_FLOAT_EQ(currentTint.b, 1.0f);
  for (int frame = 0; frame < 500; frame++) DrawScene(nullptr);
  EXPECT_NEAR(currentTint.g, 0.67f + 0.33f * std::pow(0.994f, 501.0f), 1e-4f);
  SetTintVariant(1);
  EXPECT_EQ(targetTint.r, 1.0f);
  EXPECT_EQ(targetTint.b, 0.67f);
  SetTintVariant(7);
  EXPECT_EQ(targetTint.b, 0.67f);
}

TEST_F(SceneDrawTest, PicturelessPlainSprayAndLeavesAreDrawnUntexturedAndSizedKindsSkipped) {
  ObjectListEntry plain{"model", nullptr, nullptr};
  ObjectListEntry spray{"spray_model", nullptr, nullptr};
  ObjectListEntry leaves{"leaves_model", nullptr, nullptr};
  ObjectListEntry sky{"sky_model", nullptr, nullptr};
  ObjectListEntry water{"water_model", nullptr, nullptr};
  ObjectListEntry fall{"waterfall_model", nullptr, nullptr};
  Place(&sky, -400, 300, 400, 0);
  Place(&water, -400, 0, 400, -300);
  Place(&fall, 0, 0, 10, 10);
  Place(&plain, 10, 20, 30, 60);
  Place(&leaves, 0, 0, 100, 50);
  Place(&spray, -50, -50, 50, 50);
  DrawScene(nullptr);
  // Background, the plain picture and the leaves; sky, water and waterfall need their
  // picture's size and are left out.
  ASSERT_EQ(recorder.draws.size(), 3u);
  EXPECT_EQ(recorder.draws[1].texture, nullptr);
  EXPECT_FLOAT_EQ(Corner(&recorder.draws[1], 0).position.x, 30.0f);
  EXPECT_FLOAT_EQ(Corner(&recorder.draws[1], 0).position.y, 60.0f);
  EXPECT_EQ(recorder.draws[2].texture, nullptr);
  EXPECT_EQ(leafQueue.count, 1);
  for (int frame = 0; frame < 10; frame++) DrawScene(nullptr);
  int live = 0;
  for (const SprayPuff& puff : sprayRing.puffs) live += puff.life > 0.0f;
  EXPECT_EQ(live, 5) << "the spray puffs without a picture too";
}

// Where a draw's u is at x along the top edge of a sprite (upper left corner 2, upper right 0).
float UAt(const RecordedDraw* draw, float x) {
  SpriteVertex left = Corner(draw, 2), right = Corner(draw, 0);
  return left.u + (right.u - left.u) * (x - left.position.x) / (right.position.x - left.position.x);
}

// On a wide screen the layers that reach the frame's edge go on to the screen's edges at the same
// texels per unit, so the 4:3 centre shows what it showed; others stay as placed.
TEST_F(SceneDrawTest, TheWideViewExtendsLayersAtTheFrameEdgeAndKeepsTheCentre) {
  ObjectListEntry* sky = Entry("sky", 512, 256);
  ObjectListEntry* water = Entry("water2", 64, 128);
  ObjectListEntry* inner = Entry("water3", 64, 128);
  ObjectListEntry* rock = Entry("rock");
  Place(sky, -400, -200, 400, 200);
  Place(water, 0, -300, 400, -100).params.Set(1.0f, 0.0f);
  Place(inner, -200, -300, 200, -100);
  Place(rock, -400, -300, -300, -200);
  sceneView.clock = 1000.0f;
  DrawingSpace before = drawingSpace;
  float centre[2][3];
  for (int wide = 0; wide < 2; ++wide) {
    drawingSpace.width = wide ? 1200.0f : 800.0f;
    for (int mirror = 0; mirror < 2; ++mirror) {
      recorder.draws.clear();
      placementTable.placements[0].mirror = uint8_t(mirror);
      DrawScene(nullptr);
      const RecordedDraw* skyDraw = DrawsWith(sky)[0];
      float samples[3] = {UAt(skyDraw, -400.0f), UAt(skyDraw, 0.0f), UAt(skyDraw, 400.0f)};
      for (int i = 0; i < 3; ++i) {
        if (wide == 0) centre[mirror][i] = samples[i];
        else EXPECT_NEAR(samples[i], centre[mirror][i], 1e-5f) << mirror << " " << i;
      }
      if (wide) {
        EXPECT_FLOAT_EQ(Corner(skyDraw, 2).position.x, -600.0f);
        EXPECT_FLOAT_EQ(Corner(skyDraw, 0).position.x, 600.0f);
      }
    }
    const RecordedDraw* waterDraw = DrawsWith(water)[0];
    EXPECT_FLOAT_EQ(Corner(waterDraw, 2).position.x, 0.0f);
    EXPECT_FLOAT_EQ(Corner(waterDraw, 0).position.x, wide ? 600.0f : 400.0f);
    EXPECT_FLOAT_EQ(Corner(waterDraw, 0).u - Corner(waterDraw, 2).u, (wide ? 600.0f : 400.0f) / 64.0f);
    EXPECT_FLOAT_EQ(Corner(DrawsWith(inner)[0], 0).position.x, 200.0f);
    EXPECT_FLOAT_EQ(Corner(DrawsWith(rock)[0], 2).position.x, -400.0f);
  }
  drawingSpace = before;
}

// A branch growing in from beyond a side of the 4:3 frame grows in from the screen's side in the
// wide view, rather than ending in mid-air; branches rooted inside the frame stay where they are.
TEST_F(SceneDrawTest, TheWideViewKeepsBranchesRootedBeyondTheFrameAtTheScreenSide) {
  ObjectListEntry* leaves = Entry("leaves1");
  Place(leaves, -420, 100, -220, 200);                 // rooted at its left edge, beyond the frame
  Place(leaves, 220, 100, 420, 200).mirror = 1;        // rooted at its right edge, beyond the frame
  Place(leaves, -300, 100, -100, 200);                 // rooted inside the frame
  DrawingSpace before = drawingSpace;
  for (int wide = 0; wide < 2; ++wide) {
    drawingSpace.width = wide ? 1200.0f : 800.0f;
    DrawScene(nullptr);
    ASSERT_EQ(leafQueue.count, 3);
    float shift = wide ? 200.0f : 0.0f;
    EXPECT_FLOAT_EQ(leafQueue.sprites[0].pivot.x, -420.0f - shift);
    EXPECT_FLOAT_EQ(leafQueue.sprites[0].center.x, -320.0f - shift);
    EXPECT_FLOAT_EQ(leafQueue.sprites[1].pivot.x, 420.0f + shift);
    EXPECT_FLOAT_EQ(leafQueue.sprites[1].center.x, 320.0f + shift);
    EXPECT_FLOAT_EQ(leafQueue.sprites[2].pivot.x, -300.0f);
  }
  drawingSpace = before;
}

// The wide background spans 1400 units about the centre; a 4:3 one keeps its 800 in a wide space.
// A large picture maps the same share of its texture as the picture it stands for.
TEST_F(SceneDrawTest, BackgroundsSpanTheirOwnWidthAboutTheCentre) {
  ObjectListEntry* wideBack = Entry("_a_back0_wide", 2048, 1024);
  std::snprintf(wideBack->texture->name, sizeof wideBack->texture->name, "_a_back0_wide@2x.jpg");
  wideBack->texture->width = 4096;
  wideBack->texture->height = 2048;
  wideBack->texture->scale = 2;
  ObjectListEntry* back = Entry("_a_back0", 1024, 1024);
  std::snprintf(back->texture->name, sizeof back->texture->name, "_a_back0.jpg");
  DrawingSpace before = drawingSpace;
  drawingSpace.width = 1066.0f;
  for (TextureRecord* record : {wideBack->texture, back->texture}) {
    recorder.draws.clear();
    BackgroundPass(record, BackgroundFilter::kUnchanged);
    ASSERT_EQ(recorder.draws.size(), 1u);
    const RecordedDraw& draw = recorder.draws[0];
    bool wide = record == wideBack->texture;
    float half = wide ? 700.0f : 400.0f;
    // Strip order of a screen rectangle: (x1, y0), (x0, y0), (x1, y1), (x0, y1).
    EXPECT_FLOAT_EQ(draw.Vertex<SpriteVertex>(1).position.x, -half);
    EXPECT_FLOAT_EQ(draw.Vertex<SpriteVertex>(0).position.x, half);
    EXPECT_NEAR(draw.Vertex<SpriteVertex>(0).u, wide ? 2800.0f / 4096.0f - 0.001f : 0.78125f - 0.001f, 1e-6f);
    EXPECT_NEAR(draw.Vertex<SpriteVertex>(3).v, 0.5859375f - 0.001f, 1e-6f);
  }
  drawingSpace = before;
}

}  // namespace
