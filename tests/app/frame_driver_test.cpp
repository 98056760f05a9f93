// One frame through the driver and the scene state, against a recording device.
#include "app/frame_driver.h"
#include "scene/scene_draw.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/screen_state.h"
#include "core/app_state.h"
#include "core/frame_clock.h"
#include "render/device.h"
#include "render/drawing_space.h"
#include "support/recording_device.h"

namespace {

class FrameDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = device;
    device = &recorder;
    quitRequested = false;
    // A 4:3 back buffer of its own, whatever an earlier test left: on another shape the space is
    // boxed, and its bars are cleared as well.
    onDesktopMode = false;
    presentParameters.BackBufferWidth = 800;
    presentParameters.BackBufferHeight = 600;
  }
  void TearDown() override {
    device = saved;
    quitRequested = false;
  }
  RecordingDevice recorder;
  IDirect3DDevice8* saved = nullptr;
};

TEST_F(FrameDriver, FrameBracketsTheSceneSetsTheTwoDimensionalSpaceAndPresents) {
  double clockBefore = sceneView.clock;
  float delta = frameDelta;  // the frame runs with the delta measured before it
  RunFrame();
  ASSERT_GE(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls.front(), "BeginScene");
  // The frame ends: end of scene, present, then the device's state is asked for.
  auto end = std::find(recorder.calls.begin(), recorder.calls.end(), "EndScene");
  ASSERT_NE(end, recorder.calls.end());
  EXPECT_EQ(*(end + 1), "Present");
  EXPECT_EQ(*(end + 2), "TestCooperativeLevel");
  // The first eleven states are the frame's own; the scene's drawing may change them after.
  const std::pair<D3DRENDERSTATETYPE, DWORD> expected[] = {
      {D3DRS_CULLMODE, D3DCULL_NONE},          {D3DRS_ZWRITEENABLE, FALSE},
      {D3DRS_ALPHABLENDENABLE, TRUE},          {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_ZENABLE, FALSE},
      {D3DRS_ALPHATESTENABLE, TRUE},           {D3DRS_ALPHAREF, 1}};
  ASSERT_GE(recorder.renderStates.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(recorder.renderStates[i].first, expected[i].first) << i;
    EXPECT_EQ(recorder.renderStates[i].second, expected[i].second) << i;
  }
  D3DMATRIX view = recorder.Transform(D3DTS_VIEW);
  EXPECT_FLOAT_EQ(view._43, 50.0f);
  EXPECT_FLOAT_EQ(recorder.Transform(D3DTS_PROJECTION)._11, 2.0f / 800);
  EXPECT_FLOAT_EQ(sceneView.clock, clockBefore + delta);
}

TEST_F(FrameDriver, BlankFrameClearsToBlackAndPresentsOnce) {
  DrawBlankFrame();
  ASSERT_EQ(recorder.clears.size(), 1u);
  EXPECT_EQ(recorder.clears[0].color, 0u);
  EXPECT_EQ(recorder.presents, 1);
  EXPECT_TRUE(recorder.draws.empty());
}

TEST_F(FrameDriver, DeviceAskingForResetGetsItWithTheSameMode) {
  presentParameters.BackBufferWidth = 800;
  currentMode = DisplayMode{800, 600, 32, D3DFMT_X8R8G8B8, D3DFMT_D16};
  displayModes[0] = currentMode;
  displayModeCount = 1;
  windowWidth = 800;
  windowHeight = 600;
  prefer32Bit = true;
  recorder.cooperativeLevel = D3DERR_DEVICELOST;
  DrawBlankFrame();
  EXPECT_TRUE(recorder.resets.empty());
  recorder.cooperativeLevel = D3DERR_DEVICENOTRESET;
  DrawBlankFrame();
  ASSERT_EQ(recorder.resets.size(), 1u);
  EXPECT_EQ(recorder.resets[0].BackBufferWidth, 800u);
  EXPECT_EQ(recorder.resets[0].Windowed, FALSE);
  EXPECT_EQ(recorder.RenderState(D3DRS_ALPHAREF), 128u);
  displayModeCount = 0;
}

// Two monitors side by side: each view gets the scene at its own shape, the time moves once.
TEST_F(FrameDriver, EveryMonitorsViewIsDrawnInOneFrameWithTheTimeMovingOnce) {
  presentParameters.BackBufferWidth = 3200;
  presentParameters.BackBufferHeight = 1080;
  fitMode = FitMode::kWide;
  viewAreas[0] = RECT{0, 0, 1920, 1080};
  viewAreas[1] = RECT{1920, 0, 3200, 1024};
  viewAreaCount = 2;
  double clockBefore = sceneView.clock;
  float delta = frameDelta;
  RunFrame();
  viewAreaCount = 0;
  ASSERT_EQ(drawingViewCount, 2);
  std::vector<float> projections;
  for (const RecordedTransform& t : recorder.transforms) {
    if (t.state == D3DTS_PROJECTION) projections.push_back(t.matrix._11);
  }
  ASSERT_EQ(projections.size(), 2u);
  EXPECT_FLOAT_EQ(projections[0], 2.0f / (600.0f * 16.0f / 9.0f));  // the primary, 16:9
  EXPECT_FLOAT_EQ(projections[1], 2.0f / 800.0f);                   // 5:4, bars above and below
  EXPECT_EQ(drawingViews[1].viewport.X, 1920u);
  EXPECT_EQ(drawingViews[1].viewport.Y, 32u);
  // Bars between and around the views are cleared once, before either is drawn.
  ASSERT_GE(recorder.clears.size(), 1u);
  EXPECT_FLOAT_EQ(sceneView.clock, clockBefore + delta);
}

TEST_F(FrameDriver, AnyKeyEndsTheRun) {
  sceneState.OnKeyDown('A');
  EXPECT_TRUE(quitRequested);
  quitRequested = false;
  currentScreenState->OnKeyDown(VK_ESCAPE);
  EXPECT_TRUE(quitRequested);
}

}  // namespace
