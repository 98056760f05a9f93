#include "scene/scene_schedule.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/frame_clock.h"
#include "core/settings.h"
#include "core/file_cache.h"
#include "draw/texture_manager.h"
#include "math/matrix.h"
#include "math/scalar.h"
#include "render/drawing_space.h"
#include "render/render_states.h"
#include "scene/levels.h"
#include "scene/scene_draw.h"
#include "scene/sun_light.h"

SceneOnShow sceneOnShow = {nullptr, 0.0, 0.0f};
SceneChange sceneChange = {0.0f, 0.0f, -1.0f, nullptr};
LightCycle lightCycle = {2, 0.0f};

namespace {

constexpr float kHalfChange = kSceneChangeTime / 2.0f;

constexpr int kPictureHeight = 600;

// The pictures a scene's background may come from, the best first: in the wide view the wide
// one, then the one composed for 4:3; the large of each first when large pictures are in use.
struct BackgroundChoice {
  const char* format;
  int width;
  int scale;
};

constexpr BackgroundChoice kBackgroundChoices[] = {{"_a_back%i_wide@2x.jpg", kWidePictureWidth, 2},
                                                   {"_a_back%i_wide.jpg", kWidePictureWidth, 1},
                                                   {"_a_back%i@2x.jpg", kPictureWidth, 2},
                                                   {"_a_back%i.jpg", kPictureWidth, 1}};

// Scenes whose background could not be loaded and that were named on stderr, a bit each: the scene
// then shows on an empty background, and someone making scenes needs to know which file failed.
unsigned missingBackgroundsTold = 0;

void TellMissingBackground(int scene) {
  const unsigned bit = 1u << (scene & 31);
  if ((missingBackgroundsTold & bit) != 0) return;
  missingBackgroundsTold |= bit;
  char name[48];
  // The design's own name for it, the last choice.
  std::snprintf(name, sizeof name, kBackgroundChoices[std::size(kBackgroundChoices) - 1].format, scene);
  std::fprintf(stderr, "%s: Couldn't load the background %s; the scene shows without it\n", kProductTitle, name);
}

bool Wanted(const BackgroundChoice& choice, bool wide) {
  return (choice.scale == 1 || largePictures) && (choice.width == kPictureWidth || wide);
}

// Whether `record` is one of the pictures of `scene`.
bool BackgroundOf(const TextureRecord* record, int scene) {
  if (record == nullptr) return false;
  for (const BackgroundChoice& choice : kBackgroundChoices) {
    char name[48];
    std::snprintf(name, sizeof name, choice.format, scene);
    if (std::strcmp(record->name, name) == 0) return true;
  }
  return false;
}

// The outgoing scene grows to 2.5 times its size while drifting along a curve.
void SetZoomedView(float r) {
  Matrix4 view = sceneView.base;
  float k = 30.0f * r * r;
  view.PreTranslate(Cos(1.5f * kPi * r) * k, Sin(kPi * r) * k, 0.0f);
  float scale = 1.0f + 1.5f * r * r;
  view.SetDiagonal(scale, scale, 1.0f);
  SetViewTransform(&view);
}

// Where the change stands for the passes drawn now.
ChangeStage Stage() {
  const float countdown = sceneChange.countdown;
  return ChangeStage{countdown > 0.0f && countdown <= kHalfChange, sceneChange.fade, countdown > 0.0f};
}

// Placements keep their timers while a change is drawn, so the scenes move on where they were.
void LoadScenePlacements(int scene) { LoadPlacements(scene, sceneChange.countdown != 0.0f); }

void CompleteSceneChange() {
  textureManager.ReleaseTexture(sceneOnShow.background);
  LoadScenePlacements(nextScene);
  shownScene = nextScene;
  sceneOnShow.background = sceneChange.incomingBackground;
  sceneChange.incomingBackground = nullptr;
  sceneChange.countdown = 0.0f;
}

void StepLight() {
  lightCycle.timer += frameDelta;
  if (lightCycle.timer > kLightStepTime) {
    // One step for an ordinary frame; after a long sleep, every step the cycle took meanwhile,
    // so the timer is back under one period instead of stepping the light in every frame.
    int steps = int(std::ceil(lightCycle.timer / kLightStepTime)) - 1;
    lightCycle.variant = (lightCycle.variant + steps) % 3;
    SetTintVariant(lightCycle.variant);
    lightCycle.timer -= float(steps) * kLightStepTime;
  }
}

}  // namespace

TextureRecord* LoadSceneBackground(int scene) {
  bool wide = drawingSpace.width > float(kPictureWidth);
  for (const BackgroundChoice& choice : kBackgroundChoices) {
    if (!Wanted(choice, wide)) continue;
    char name[48];
    std::snprintf(name, sizeof name, choice.format, scene);
    TextureRecord* record =
        textureManager.LoadBackgroundTexture(name, choice.width * choice.scale, kPictureHeight * choice.scale);
    if (record == nullptr) continue;
    record->scale = choice.scale;
    return record;
  }
  TellMissingBackground(scene);
  return nullptr;
}

bool SceneOffersWideView() {
  char name[48];
  std::snprintf(name, sizeof name, kBackgroundChoices[1].format, 0);
  int size = 0;
  unsigned char* file = LoadDataFile(name, &size, false);
  if (file == nullptr) return false;
  ReleaseFile(file);
  return true;
}

void StartFirstScene() {
  sceneChange.countdown = 0.0f;
  shownScene = StartScene();
  textureManager.ReleaseTexture(sceneOnShow.background);
  sceneOnShow.background = LoadSceneBackground(shownScene);
  placementTable.placementCount = 0;
  LoadScenePlacements(shownScene);
}

void UpdateScene() {
  // Before drawing, so that the first frame already shows the sun's light.
  bool followingSun = settings.dayCycle == kLightFollowsSun && FollowSun();
  if (SceneCount() == 1) {
    DrawScene(sceneOnShow.background);
  } else {
    if (sceneOnShow.timer > -1.0f) sceneOnShow.timer += frameDelta;
    if (sceneOnShow.timer > sceneOnShow.changeInterval) {
      BeginSceneChange();
      sceneOnShow.timer = -1.0f;
      sceneChange.timer = 0.0f;
    }
    if (sceneChange.timer > -1.0f) sceneChange.timer += frameDelta;
    if (sceneChange.timer > kSceneChangeTime) {
      sceneOnShow.timer = 0.0f;
      sceneChange.timer = -1.0f;
    }
    // A change whose timer ran out before it completed (one very long frame) is still drawn,
    // and so completed, instead of being abandoned with its scene skipped.
    if (sceneOnShow.timer > -1.0f && !(sceneChange.countdown > 0.0f)) {
      DrawScene(sceneOnShow.background);
    } else {
      DrawSceneChange();
    }
  }
  if (settings.dayCycle && !followingSun) StepLight();
}

void BeginSceneChange() {
  nextScene = (nextScene + 1) % SceneCount();
  sceneChange.countdown = kSceneChangeTime;
  TextureRecord*& incoming = sceneChange.incomingBackground;
  if (BackgroundOf(incoming, nextScene)) return;
  if (incoming != sceneOnShow.background) textureManager.ReleaseTexture(incoming);
  incoming = LoadSceneBackground(nextScene);
}

void DrawSceneChange() {
  ColorF startTint = EaseTintForChange();
  float& countdown = sceneChange.countdown;
  float& fade = sceneChange.fade;

  bool changing = countdown > 0.0f;
  float r = 0.0f;
  fade = 0.0f;
  if (changing) {
    r = 1.0f - countdown / kSceneChangeTime;
    if (countdown < kHalfChange) {
      fade = 1.0f - countdown / kHalfChange;
    } else {
      countdown -= frameDelta;
    }
  }

  SetZoomedView(r);
  DrawScenePasses(sceneOnShow.background,
                  countdown == 0.0f ? BackgroundFilter::kPointThenLinear : BackgroundFilter::kLinearAfter, Stage());
  SetViewTransform(&sceneView.base);

  // A frame long enough to take the countdown through the whole second half at once still
  // completes the change, fully faded in, so no scene of the rotation is skipped.
  bool skippedSecondHalf = changing && countdown <= 0.0f;
  if (skippedSecondHalf) fade = 1.0f;
  if (!(countdown > 0.0f && countdown <= kHalfChange) && !skippedSecondHalf) return;

  countdown -= frameDelta;
  LoadScenePlacements(nextScene);
  DrawIncomingScene(sceneChange.incomingBackground, startTint, Stage());
  if (countdown <= 0.0f) {
    CompleteSceneChange();
  } else {
    LoadScenePlacements(shownScene);
  }
}

void ResetSceneSchedule() {
  sceneChange.countdown = 0.0f;
  sceneChange.fade = 0.0f;
  sceneOnShow.timer = 0.0f;
  sceneChange.timer = -1.0f;
  lightCycle = LightCycle{2, 0.0f};
  missingBackgroundsTold = 0;
  ResetSunLight();
}
