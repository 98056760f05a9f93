// The scene schedule: which scene is on show, the six-second scene change (the outgoing scene
// zooms toward the viewer for 3 s, then the incoming one fades in over it for 3 s), and the
// morning, day and evening light cycle (or the light of the real sun, scene/sun_light.h).
#pragma once
#include "math/matrix.h"

struct TextureRecord;

constexpr float kSceneChangeTime = 6000.0f;
constexpr float kLightStepTime = 20000.0f;

// Counts down from 6000 ms during a change; 0 otherwise.
extern float T;
// The incoming scene's opacity, 0 .. 1.
extern float f;
// ms the scene on show has been fully shown; -1 during a change.
extern double sceneTimer;  // double: "eternity" is past where a float still gains a frame
// ms since the change began; -1 when none is in progress.
extern float changeTimer;
extern TextureRecord* currentBackground;
// The incoming scene's background during a change.
extern TextureRecord* pendingBackground;
extern int lightVariant;
extern float lightTimer;
// The scene's view, rebuilt at the start of every frame.
extern Matrix4 baseView;
// Milliseconds since the start, advanced at the end of every scene frame.
// Double, so the sum keeps moving for months; a float stops gaining 16 ms frames after 3 days.
extern double sceneClock;
// Milliseconds a scene stays on show; 0 until InitScene sets it.
extern float sceneChangeInterval;

// The background picture of a scene: "_a_back%i.jpg", 800 x 600, or in its place the wide one
// ("_a_back%i_wide.jpg", 1400 x 600) in the wide view, each as "@2x" where large pictures are in use.
TextureRecord* LoadSceneBackground(int scene);
// Shows the start scene: its background and placements, with no scene change in progress.
void StartFirstScene();
// Whether the scenes come with wide backgrounds ("_a_back%i_wide.jpg"), so that the wide view is
// the default.
bool SceneOffersWideView();
// The width in frame units of the picture a background record holds: 800, or 1400 for a wide one.
float BackgroundPictureWidth(const TextureRecord* background);

// Frame units of a background picture: the 4:3 one, and the wide one (21:9).
constexpr int kPictureWidth = 800;
constexpr int kWidePictureWidth = 1400;

// Once per frame: advances the timers, draws the scene or the change, steps the light.
void UpdateScene();
void BeginSceneChange();
void DrawSceneChange();

// Timers and light back to their start values (the backgrounds are left alone).
void ResetSceneSchedule();
