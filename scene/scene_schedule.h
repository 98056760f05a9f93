// The scene schedule: which scene is on show, the six-second scene change (the outgoing scene
// zooms toward the viewer for 3 s, then the incoming one fades in over it for 3 s), and the
// morning, day and evening light cycle (or the light of the real sun, scene/sun_light.h).
#pragma once

struct TextureRecord;

constexpr float kSceneChangeTime = 6000.0f;
constexpr float kLightStepTime = 20000.0f;

// The scene on show.
struct SceneOnShow {
  TextureRecord* background;
  // ms fully shown; -1 during a change. Double: "eternity" is past where a float still gains a frame.
  double timer;
  float changeInterval;  // ms a scene stays on show; 0 until InitScene sets it
};

// The change to the next scene.
struct SceneChange {
  float countdown;  // ms, from kSceneChangeTime down while the change is drawn; 0 otherwise
  float fade;       // the incoming scene's opacity, 0 .. 1
  float timer;      // ms since the change began; -1 when none is in progress
  TextureRecord* incomingBackground;
};

// The light cycle: one step every kLightStepTime.
struct LightCycle {
  int variant;  // as SetTintVariant takes it
  float timer;
};

extern SceneOnShow sceneOnShow;
extern SceneChange sceneChange;
extern LightCycle lightCycle;

// The background picture of a scene: "_a_back%i.jpg", 800 x 600, or in its place the wide one
// ("_a_back%i_wide.jpg", 1400 x 600) in the wide view, each as "@2x" where large pictures are in use.
TextureRecord* LoadSceneBackground(int scene);
// Shows the start scene: its background and placements, with no scene change in progress.
void StartFirstScene();
// Whether the scenes come with wide backgrounds ("_a_back%i_wide.jpg"), so that the wide view is
// the default.
bool SceneOffersWideView();

// Once per frame: advances the timers, draws the scene or the change, steps the light.
void UpdateScene();
void BeginSceneChange();
void DrawSceneChange();

// Timers and light back to their start values (the backgrounds are left alone).
void ResetSceneSchedule();
