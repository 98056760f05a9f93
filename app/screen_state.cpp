#include "app/screen_state.h"

#include <d3d8.h>

#include "app/clock_overlay.h"
#include "app/frame_driver.h"
#include "core/app_state.h"
#include "core/frame_clock.h"
#include "draw/quads.h"
#include "render/drawing_space.h"
#include "render/render_states.h"
#include "scene/scene_draw.h"
#include "scene/scene_schedule.h"
#include "sound/sound_system.h"

SceneState sceneState;
ScreenState* currentScreenState = &sceneState;

namespace {

void DrawView() {
  SetDeviceRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The scene's plane z = 0 lies 50 units in front of the eye.
  sceneView.base.SetIdentity();
  sceneView.base.PreTranslate(0.0f, 0.0f, 50.0f);
  SetWorldTransform(nullptr);
  SetViewTransform(&sceneView.base);
  SetOrthoProjection(drawingSpace.width, drawingSpace.height, 1.0f, 100.0f);
  SetDeviceRenderState(D3DRS_ZWRITEENABLE, FALSE);
  EnableState(kAlphaBlend);
  SetBlendMode(kBlendAlpha);
  DisableState(kDepthTest);
  // With the default alpha function (greater or equal) every texel of alpha 0 is dropped.
  SetDeviceRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  SetDeviceRenderState(D3DRS_ALPHAREF, 1);
  UpdateScene();
}

}  // namespace

// Every monitor shows the same moment: the views after the primary's are drawn with the time
// standing still, so nothing moves, spawns or changes twice. The clock shows on the primary
// only, where the time is looked for; repeated on every monitor it would be clutter.
void SceneState::Frame() {
  const float delta = frameDelta;
  const DWORD deltaMs = frameDeltaMs;
  for (int i = 0; i < drawingViewCount; ++i) {
    UseDrawingView(i);
    DrawView();
    if (i > 0) continue;
    DrawClockOverlay();
    frameDelta = 0.0f;
    frameDeltaMs = 0;
  }
  frameDelta = delta;
  frameDeltaMs = deltaMs;
  UseDrawingView(0);
  UpdateAmbientSounds();
  UpdateSound();
  sceneView.clock += frameDelta;
}

void SceneState::OnKeyDown(WPARAM) { quitRequested = true; }
