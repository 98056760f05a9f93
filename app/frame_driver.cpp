/*
 * Drives the full-screen saver's frames and its one-time scene loading. RunFrame wraps the current
 * screen state's Frame in a device scene, presents it, advances the frame clock and only then
 * calls AfterFrame. InitScene seeds the random numbers, picks the fit mode and drawing space, then
 * runs a fixed table of named loading steps in order, recording each by name once it has run.
 */
#include "app/frame_driver.h"

#include <windows.h>
#include <mmsystem.h>

#include "app/screen_state.h"
#include "core/frame_clock.h"
#include "core/message_pump.h"
#include "core/random.h"
#include "core/settings.h"
#include "data/object_list.h"
#include "record.h"
#include "draw/texture_manager.h"
#include "render/device.h"
#include "render/drawing_space.h"
#include "render/render_states.h"
#include "scene/levels.h"
#include "scene/scene_schedule.h"
#include "sound/sound_system.h"
#include "text/bitmap_font.h"

namespace {

// Indexed by the settings' scene-change time, "30 sec" .. "eternity".
constexpr float kSceneChangeIntervals[7] = {30000.0f, 60000.0f, 120000.0f, 180000.0f,
                                            300000.0f, 600000.0f, 600000000.0f};

}  // namespace

void RunFrame() {
  BeginDeviceScene();
  currentScreenState->Frame();
  EndDeviceScene();
  PresentFrame();
  UpdateFrameClock();
  currentScreenState->AfterFrame();
}

// WinMain calls this between device creation and InitScene, so a cleared frame is on screen while
// loading runs.
void DrawBlankFrame() {
  BeginDeviceScene();
  ClearTarget(0);
  EndDeviceScene();
  PresentFrame();
}

namespace {

void LoadFontStep() { LoadFont("font"); }

void InitSoundStep() { InitSound(); }  // without a sound device the saver runs on silently

void LoadSoundsStep() {
  LoadSounds();
  // Music starts only if no quit came in while the samples were loading.
  if (settings.music && !quitRequested) StartMusic(extendedSettings.musicStartPosition);
}

void ScheduleStep() {
  nextScene = StartScene();
  int index = settings.sceneChangeTime;
  // An index outside 0..6 keeps whatever changeInterval already held; index 4, for example, gives
  // 300000 ms, five minutes.
  if (index >= 0 && index < 7) sceneOnShow.changeInterval = kSceneChangeIntervals[index];
}

// One loading step: run does the work, and name is passed to RecordLoadingStep after it returns.
struct LoadingStep {
  const char* name;
  void (*run)();
};

constexpr LoadingStep kLoadingSteps[] = {{"font", LoadFontStep},
                                         {"sound device", InitSoundStep},
                                         {"samples and music", LoadSoundsStep},
                                         {"scene schedule", ScheduleStep},
                                         {"object list, textures and models", LoadObjectList},
                                         {"level files", LoadLevelFiles},
                                         {"first scene", StartFirstScene}};

}  // namespace

// A quit that comes while loading skips the steps left; the run then ends without a frame.
bool InitScene() {
  SeedRandom(timeGetTime());
  fitMode = FitModeNamed(fitName, SceneOffersWideView());
  UpdateDrawingSpace();
  largePictures = false;
  // True when any drawing view wants large pictures; with no views it stays false.
  for (int i = 0; i < drawingViewCount; ++i) largePictures = largePictures || LargePicturesFor(drawingViews[i]);
  for (const LoadingStep& step : kLoadingSteps) {
    // Checked before each step, so a step that has started always finishes.
    if (QuitPending()) break;
    step.run();
    RecordLoadingStep(step.name);
  }
  // Set and true returned even when a quit cut the loading short.
  currentScreenState = &sceneState;
  return true;
}

void ShutdownScene() { ShutdownSound(); }
