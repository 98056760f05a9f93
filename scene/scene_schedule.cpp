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

// Background files named on stderr, once a run each: the scene then shows on another picture or
// on an empty background, and someone making scenes needs to know which file failed, but not at
// every scene change.
constexpr int kMaxToldPictures = 32;
char toldPictures[kMaxToldPictures][48];
int toldPictureCount = 0;

bool FirstTelling(const char* name) {
  for (int i = 0; i < toldPictureCount; ++i) {
    if (std::strcmp(toldPictures[i], name) == 0) return false;
  }
  if (toldPictureCount == kMaxToldPictures) return false;
  std::snprintf(toldPictures[toldPictureCount++], sizeof toldPictures[0], "%s", name);
  return true;
}

// The files of a scene that were found but refused, with why.
struct Refusals {
  char names[std::size(kBackgroundChoices)][48];
  char why[std::size(kBackgroundChoices)][sizeof TextureManager::refusal];
  int count;
};

void TellRefusals(const Refusals& refused, const char* instead) {
  for (int i = 0; i < refused.count; ++i) {
    if (FirstTelling(refused.names[i])) std::fprintf(stderr, "%s: %s; %s\n", kProductTitle, refused.why[i], instead);
  }
}

void TellMissingBackground(int scene, const Refusals& refused) {
  if (refused.count > 0) {
    TellRefusals(refused, "the scene shows without a background");
    return;
  }
  char name[48];
  // The plain picture's name, the last choice.
  std::snprintf(name, sizeof name, kBackgroundChoices[std::size(kBackgroundChoices) - 1].format, scene);
  if (!FirstTelling(name)) return;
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
  Refusals refused{};
  for (const BackgroundChoice& choice : kBackgroundChoices) {
    if (!Wanted(choice, wide)) continue;
    char name[48];
    std::snprintf(name, sizeof name, choice.format, scene);
    TextureRecord* record =
        textureManager.LoadBackgroundTexture(name, choice.width * choice.scale, kPictureHeight * choice.scale);
    if (record == nullptr) {
      if (textureManager.refusal[0] != '\0') {
        std::snprintf(refused.names[refused.count], sizeof refused.names[0], "%s", name);
        std::snprintf(refused.why[refused.count++], sizeof refused.why[0], "%s", textureManager.refusal);
      }
      continue;
    }
    char instead[80];
    std::snprintf(instead, sizeof instead, "%s is drawn instead", name);
    TellRefusals(refused, instead);
    record->scale = choice.scale;
    return record;
  }
  TellMissingBackground(scene, refused);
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
  toldPictureCount = 0;
  ResetSunLight();
}
