// Drawing the scene on show: the animated layers (sky, waterfalls, water, spray, leaves), the
// background picture with its alpha holes, the plain pictures over it, and the colour tint.
#pragma once
#include "math/color.h"
#include "math/matrix.h"
#include "math/rect.h"
#include "math/vector.h"

struct Placement;
struct TextureRecord;

constexpr int kMaxSprayPuffs = 256;
constexpr int kMaxLeafSprites = 128;
constexpr float kSprayPuffLife = 2000.0f;

// Decided by the entry name, tested in this order: "sky", "waterfall", "water", "spray",
// "leaves" (then "leaves1", "leaves2", else plain leaves); anything else is plain.
enum class PlacementKind { kSky, kWaterfall, kWater, kSpray, kLeaves1, kLeaves2, kLeaves, kPlain };
PlacementKind PlacementKindOf(const char* entryName);

struct SprayPuff {
  float x;
  float y;
  float life;  // ms; live while above 0
  TextureRecord* texture;
};

struct SprayRing {
  SprayPuff puffs[kMaxSprayPuffs];
  int next;  // the slot the next puff overwrites
};

struct LeafSprite {
  Vector2 center;
  Vector2 pivot;
  float angle;
  float width;
  float height;
  Color color;
  TextureRecord* texture;
  unsigned char mirror;
};

struct LeafQueue {
  LeafSprite sprites[kMaxLeafSprites];
  int count;
};

// The view every scene frame starts from and the clock its layers move by: the frame sets both
// (app/screen_state.cpp); the drawing and the scene change's zoom read them.
struct SceneView {
  Matrix4 base;  // rebuilt at the start of every frame
  // ms since the start, advanced at the end of every scene frame. Double, so the sum keeps moving
  // for months; a float stops gaining 16 ms frames after 3 days.
  double clock;
};

// Where a scene change stands, as the passes draw it.
struct ChangeStage {
  bool fadingIn;  // the second half: the animated layers are drawn at alpha 255 * fade^3
  float fade;     // the incoming scene's opacity, 0 .. 1
  bool changing;  // no spray puffs start during a change
};
constexpr ChangeStage kNoChange{false, 0.0f, false};

extern SceneView sceneView;
extern SprayRing sprayRing;
extern LeafQueue leafQueue;
extern float leavesPhase;
extern ColorF currentTint;
extern ColorF targetTint;

// Variant 0 cool, 1 warm, 2 neutral light; the tint eases toward it.
void SetTintVariant(int variant);
// Back to the start of a run: neutral tint, no puffs, no leaves.
void ResetSceneDrawing();

// The scene on show, on `background`.
void DrawScene(TextureRecord* background);

// The passes, also drawn by a scene change.
void AnimatedPass(const ChangeStage& stage);
// Frame units of a background picture: the 4:3 one, and the wide one (21:9).
constexpr int kPictureWidth = 800;
constexpr int kWidePictureWidth = 1400;
// The width in frame units of the picture a background record holds: 800, or 1400 for a wide one.
float BackgroundPictureWidth(const TextureRecord* background);

// Backgrounds are drawn texel for texel, so they are sampled with point filtering where the
// caller asks for it; linear filtering is what everything else expects afterwards.
enum class BackgroundFilter { kPointThenLinear, kLinearAfter, kUnchanged };
void BackgroundPass(TextureRecord* background, BackgroundFilter filter);
void PlainPass();
// DrawScene without its tint: the scene change draws its outgoing scene with these.
void DrawScenePasses(TextureRecord* background, BackgroundFilter filter, const ChangeStage& stage);
// The incoming scene of a change over the outgoing one, in `tint` at the change's fade.
void DrawIncomingScene(TextureRecord* background, const ColorF& tint, const ChangeStage& stage);
// Moves currentTint a step toward targetTint, by the frame time.
void EaseTint();
// A scene change's frame eases the tint first and draws in it; returns the tint before the step,
// which the incoming scene is drawn in.
ColorF EaseTintForChange();
void DrawSprayPuffs();
void DrawLeafSprites();

// Computes one placement's animation: draws sky, water, waterfalls and plain placements marked
// behind; spawns spray puffs (not during a change); queues leaves.
void UpdateAnimated(Placement* placement, const ChangeStage& stage);
void SpawnSprayPuff(float x, float y, TextureRecord* texture);
// A square of half-size d facing the viewer of the base view.
void Billboard(float x, float y, float d, Color color);
