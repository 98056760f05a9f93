#include "scene/scene_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/frame_clock.h"
#include "core/random.h"
#include "data/object_list.h"
#include "draw/quads.h"
#include "draw/texture_manager.h"
#include "math/scalar.h"
#include "render/drawing_space.h"
#include "scene/levels.h"

SceneView sceneView;
SprayRing sprayRing;
LeafQueue leafQueue;
float leavesPhase = 0.0f;
ColorF currentTint(1.0f, 1.0f, 1.0f, 1.0f);
ColorF targetTint(1.0f, 1.0f, 1.0f, 1.0f);

namespace {

// Half the width of the frame as the scenes are composed.
constexpr float kFrameHalfWidth = 400.0f;
// A layer this close to the frame's edge reaches it.
constexpr float kEdgeSlack = 2.0f;

struct Sway {
  float amplitude1, rate1, amplitude2, rate2;
};

const Sway kLeaves1Sway{0.5f, 0.003f, 0.2f, 0.0043f};
const Sway kLeaves2Sway{0.18f, 0.004f, 0.11f, 0.0024f};
const Sway kLeavesSway{0.6f, 0.0022f, 0.24f, 0.0038f};

const Color kOpaqueWhite(uint8_t(255), uint8_t(255), uint8_t(255), uint8_t(255));

TextureRecord* TextureOf(const Placement& placement) {
  return placement.entry != nullptr ? placement.entry->texture : nullptr;
}

FloatRect PictureRect(unsigned char mirror) {
  return mirror ? FloatRect(1.0f, 0.0f, 0.0f, 1.0f) : FloatRect(0.0f, 0.0f, 1.0f, 1.0f);
}

void DrawPlacementSprite(const Placement& placement, const FloatRect& texels, Color color) {
  Vector2 center = placement.rect.Center();
  DrawSprite(center.x, center.y, center, placement.angle, placement.rect.Width(),
             placement.rect.Height(), texels, color, 0.0f);
}

// The widened rectangle of a layer that reaches an edge of the 4:3 frame: on to the edge of a
// wider drawing space, the texture going on at the same texels per unit.
FloatRect WidenedLayer(const Placement& placement, float* ou, float* su) {
  FloatRect r = placement.rect;
  float half = drawingSpace.width * 0.5f;
  if (!(half > kFrameHalfWidth) || placement.angle != 0.0f) return r;
  bool leftToRight = r.x1 <= r.x2;
  float& left = leftToRight ? r.x1 : r.x2;
  float& right = leftToRight ? r.x2 : r.x1;
  float width = right - left;
  if (!(width > 0.0f)) return r;
  float perUnit = *su / width;
  float grownLeft = left <= kEdgeSlack - kFrameHalfWidth ? left + half : 0.0f;
  float grownRight = right >= kFrameHalfWidth - kEdgeSlack ? half - right : 0.0f;
  if (grownLeft < 0.0f) grownLeft = 0.0f;
  if (grownRight < 0.0f) grownRight = 0.0f;
  left -= grownLeft;
  right += grownRight;
  // The texture coordinate at the far end of the picture's first column stays where it was.
  bool mirrored = placement.mirror != 0;
  *ou -= (mirrored == leftToRight ? grownRight : grownLeft) * perUnit;
  *su += (grownLeft + grownRight) * perUnit;
  return r;
}

// Sky, water and waterfalls scroll their texture; every other drawn layer shows it once.
void DrawLayer(const Placement& placement, float ou, float ov, float su, float sv, bool widens,
               const ChangeStage& stage) {
  FloatRect rect = widens ? WidenedLayer(placement, &ou, &su) : placement.rect;
  FloatRect texels = placement.mirror ? FloatRect(ou + su, ov, ou, ov + sv)
                                      : FloatRect(ou, ov, ou + su, ov + sv);
  Color color = kOpaqueWhite;
  // The incoming scene's layers fade in with it.
  if (stage.fadingIn) color.a = uint8_t(255.0f * stage.fade * stage.fade * stage.fade);
  BindTexture(TextureOf(placement));
  Vector2 center = rect.Center();
  DrawSprite(center.x, center.y, center, placement.angle, rect.Width(), rect.Height(), texels, color, 0.0f);
}

// Texture offsets repeat every whole texture (addressing wraps), so dropping whole repeats keeps
// long runs moving smoothly where a float of the full offset would step or freeze.
float WrappedOffset(double offset) {
  return float(std::fmod(offset, 1.0));
}

// The sway's sine argument reduced by whole turns, for the same reason.
float SwayTerm(float rate, double phase) {
  return Sin(float(std::fmod(double(rate) * phase, 2.0 * std::numbers::pi)));
}

void DrawFlowing(const Placement& placement, float speed, const ChangeStage& stage) {
  const TextureRecord* texture = TextureOf(placement);
  const FloatRect& r = placement.rect;
  float ou = WrappedOffset(-placement.params.x * sceneView.clock * 0.00001f * speed);
  float ov = WrappedOffset(-placement.params.y * sceneView.clock * 0.00001f * speed);
  // A large picture covers the same units with twice the texels.
  float scale = float(PictureScale(texture));
  DrawLayer(placement, ou, ov, (r.x2 - r.x1) * scale / float(texture->width),
            (r.y2 - r.y1) * scale / float(texture->height), true, stage);
}

void DrawSky(const Placement& placement, const ChangeStage& stage) {
  const TextureRecord* texture = TextureOf(placement);
  const FloatRect& r = placement.rect;
  float su = ((r.x2 - r.x1) / (r.y2 - r.y1)) * (float(texture->height) / float(texture->width));
  DrawLayer(placement, WrappedOffset(-sceneView.clock * 0.000003f), 0.0f, su, 1.0f, true, stage);
}

void UpdateSpray(Placement* placement, const ChangeStage& stage) {
  const FloatRect& r = placement->rect;
  float area = Abs((r.x2 - r.x1) * (r.y2 - r.y1));
  placement->timer += frameDelta;
  if (placement->timer > 300000.0f / area) {
    placement->timer = 0.0f;
    Vector2 center = r.Center();
    float dy = RandomSigned(r.Height() * 0.5f);
    float dx = RandomSigned(r.Width() * 0.5f);
    if (!stage.changing) SpawnSprayPuff(center.x + dx, center.y + dy, TextureOf(*placement));
  }
}

// 255 less the params' length (truncated, modulo 256); lengths no int holds count as 0.
uint8_t LeafShade(const Vector2& params) {
  float length = params.Length();
  if (!(length >= 0.0f && length < 2147483648.0f)) return 255;
  return uint8_t(255 - int(length) % 256);
}

// In the wide view a branch rooted beyond a side of the 4:3 frame keeps its root beyond the
// screen's side: moved out with that side, it does not end in mid-air where the frame ended.
float SideAnchorShift(float rootX) {
  float extra = drawingSpace.width * 0.5f - kFrameHalfWidth;
  if (!(extra > 0.0f)) return 0.0f;
  if (rootX <= -kFrameHalfWidth) return -extra;
  if (rootX >= kFrameHalfWidth) return extra;
  return 0.0f;
}

void QueueLeaves(Placement* placement, const Sway& sway) {
  placement->timer += frameDelta;
  double phase = leavesPhase + placement->timer;
  leavesPhase += 400.0f;
  if (leafQueue.count >= kMaxLeafSprites) return;
  const FloatRect& r = placement->rect;
  float angle = placement->angle + sway.amplitude1 * SwayTerm(sway.rate1, phase) +
                sway.amplitude2 * SwayTerm(sway.rate2, phase);
  float side = placement->mirror ? -1.0f : 1.0f;
  Vector2 center = r.Center();
  Vector2 pivot(center.x - r.Width() * 0.5f * side, center.y);
  float shift = SideAnchorShift(pivot.x);
  center.x += shift;
  pivot.x += shift;
  uint8_t shade = LeafShade(placement->params);
  LeafSprite& sprite = leafQueue.sprites[leafQueue.count++];
  sprite.center = center;
  sprite.pivot = pivot;
  sprite.angle = angle;
  sprite.width = r.Width();
  sprite.height = r.Height();
  sprite.color = Color(shade, shade, shade, uint8_t(255));
  sprite.texture = TextureOf(*placement);
  sprite.mirror = placement->mirror;
}

}  // namespace

PlacementKind PlacementKindOf(const char* name) {
  if (std::strstr(name, "sky") != nullptr) return PlacementKind::kSky;
  if (std::strstr(name, "waterfall") != nullptr) return PlacementKind::kWaterfall;
  if (std::strstr(name, "water") != nullptr) return PlacementKind::kWater;
  if (std::strstr(name, "spray") != nullptr) return PlacementKind::kSpray;
  if (std::strstr(name, "leaves") == nullptr) return PlacementKind::kPlain;
  if (std::strstr(name, "leaves1") != nullptr) return PlacementKind::kLeaves1;
  if (std::strstr(name, "leaves2") != nullptr) return PlacementKind::kLeaves2;
  return PlacementKind::kLeaves;
}

void SetTintVariant(int variant) {
  switch (variant) {
    case 0: targetTint.Set(0.67f, 0.67f, 1.0f, 1.0f); break;
    case 1: targetTint.Set(1.0f, 0.67f, 0.67f, 1.0f); break;
    case 2: targetTint.Set(1.0f, 1.0f, 1.0f, 1.0f); break;
    default: break;
  }
}

void ResetSceneDrawing() {
  std::memset(&sprayRing, 0, sizeof sprayRing);
  leafQueue.count = 0;
  leavesPhase = 0.0f;
  currentTint.Set(1.0f, 1.0f, 1.0f, 1.0f);
  targetTint.Set(1.0f, 1.0f, 1.0f, 1.0f);
}

namespace {

// Sky, water and waterfalls are fitted to their picture's size; every other kind is drawn
// without a picture as well.
bool NeedsPictureSize(PlacementKind kind) {
  return kind == PlacementKind::kSky || kind == PlacementKind::kWaterfall || kind == PlacementKind::kWater;
}

}  // namespace

void UpdateAnimated(Placement* placement, const ChangeStage& stage) {
  placement->animated = 0;
  PlacementKind kind = placement->entry != nullptr ? PlacementKindOf(placement->entry->name) : PlacementKind::kPlain;
  // Nothing to draw: no entry of that name, or a fitted layer that has no picture.
  if (placement->entry == nullptr || (NeedsPictureSize(kind) && TextureOf(*placement) == nullptr)) {
    placement->animated = 1;
    return;
  }
  switch (kind) {
    case PlacementKind::kSky: DrawSky(*placement, stage); break;
    case PlacementKind::kWaterfall: DrawFlowing(*placement, 1.0f, stage); break;
    case PlacementKind::kWater: DrawFlowing(*placement, 0.2f, stage); break;
    case PlacementKind::kSpray: UpdateSpray(placement, stage); break;
    case PlacementKind::kLeaves1: QueueLeaves(placement, kLeaves1Sway); break;
    case PlacementKind::kLeaves2: QueueLeaves(placement, kLeaves2Sway); break;
    case PlacementKind::kLeaves: QueueLeaves(placement, kLeavesSway); break;
    case PlacementKind::kPlain:
      if (placement->behind == 0) return;
      DrawLayer(*placement, 0.0f, 0.0f, 1.0f, 1.0f, false, stage);
      break;
  }
  placement->animated = 1;
}

void AnimatedPass(const ChangeStage& stage) {
  leavesPhase = 0.0f;
  for (int i = 0; i < placementTable.placementCount; i++) {
    UpdateAnimated(&placementTable.placements[i], stage);
  }
}

float BackgroundPictureWidth(const TextureRecord* background) {
  return background != nullptr && std::strstr(background->name, "_wide") != nullptr ? float(kWidePictureWidth)
                                                                                      : float(kPictureWidth);
}

void BackgroundPass(TextureRecord* background, BackgroundFilter filter) {
  // Texel for pixel, point sampling shows the picture as it is; at any other scale it would
  // drop or double texels, so filtering stays linear there.
  int scale = PictureScale(background);
  if (filter == BackgroundFilter::kPointThenLinear && drawingSpace.pixelsPerUnit == float(scale)) {
    DisableState(kLinearFilter);
  }
  BindTexture(background);
  // The picture sits in the top-left corner of its texture: 800 x 600 of 1024 x 1024, a wide one
  // centred on the frame, a large one at twice the size in a texture twice as large.
  float width = BackgroundPictureWidth(background);
  float tu = 0.78125f, tv = 0.5859375f;
  if (background != nullptr) {
    tu = width * float(scale) / float(background->width);
    tv = 600.0f * float(scale) / float(background->height);
  }
  float left = kFrameHalfWidth - width * 0.5f;
  DrawScreenRect(left, 0.0f, left + width, 600.0f, 0.0f, 0.0f, tu, tv, kOpaqueWhite);
  if (filter != BackgroundFilter::kUnchanged) EnableState(kLinearFilter);
}

void PlainPass() {
  for (int i = 0; i < placementTable.placementCount; i++) {
    const Placement& placement = placementTable.placements[i];
    if (placement.animated) continue;
    BindTexture(TextureOf(placement));
    DrawPlacementSprite(placement, PictureRect(placement.mirror), kOpaqueWhite);
  }
}

void SpawnSprayPuff(float x, float y, TextureRecord* texture) {
  SprayPuff& puff = sprayRing.puffs[sprayRing.next];
  puff.x = x;
  puff.y = y;
  puff.life = kSprayPuffLife;
  puff.texture = texture;
  sprayRing.next = (sprayRing.next + 1) % kMaxSprayPuffs;
}

void DrawSprayPuffs() {
  EnableState(kAlphaBlend);
  DisableState(kDepthWrite);
  SetBlendMode(kBlendAdditive);
  for (SprayPuff& puff : sprayRing.puffs) {
    if (!(puff.life > 0.0f)) continue;
    float s = Sin(kPi * puff.life / kSprayPuffLife);
    float rise = 20.0f * s;
    float halfSize = (kSprayPuffLife - puff.life) * 0.011f + 15.0f;
    float grey = 255.0f * s;
    BindTexture(puff.texture);
    Billboard(puff.x, puff.y + 0.02f * rise * rise, halfSize, Color(grey, grey, grey, 255.0f));
    puff.life -= frameDelta;
  }
}

void Billboard(float x, float y, float d, Color color) {
  Vector3 center(x, y, 0.0f);
  Vector3 right = sceneView.base.RightAxis() * d;
  Vector3 up = sceneView.base.UpAxis() * d;
  // Corner order makes the quad layer's texture sweep show the picture upright.
  DrawQuadColors(center + right - up, center + right + up, center - right + up,
                 center - right - up, color, color, color, color);
}

void DrawLeafSprites() {
  EnableState(kAlphaBlend);
  SetBlendMode(kBlendAlpha);
  for (int i = 0; i < leafQueue.count; i++) {
    const LeafSprite& sprite = leafQueue.sprites[i];
    BindTexture(sprite.texture);
    DrawSprite(sprite.center.x, sprite.center.y, sprite.pivot, sprite.angle, sprite.width,
               sprite.height, PictureRect(sprite.mirror), sprite.color, 0.0f);
  }
}

// Shared by the scene on show and the outgoing scene of a change.
void DrawScenePasses(TextureRecord* background, BackgroundFilter filter, const ChangeStage& stage) {
  leafQueue.count = 0;
  DisableState(kAlphaBlend);
  DisableState(kAlphaTest);
  AnimatedPass(stage);
  EnableState(kAlphaBlend);
  SetBlendMode(kBlendAlpha);
  BackgroundPass(background, filter);
  PlainPass();
  DrawSprayPuffs();
  DrawLeafSprites();
  SetDrawTint(1.0f, 1.0f, 1.0f, 1.0f);
}

void DrawIncomingScene(TextureRecord* background, const ColorF& tint, const ChangeStage& stage) {
  SetDrawTint(tint.r, tint.g, tint.b, stage.fade);
  leafQueue.count = 0;
  DisableState(kAlphaTest);
  EnableState(kAlphaBlend);
  SetBlendMode(kBlendAlpha);
  AnimatedPass(stage);
  BackgroundPass(background, BackgroundFilter::kUnchanged);
  PlainPass();
  DrawSprayPuffs();
  DrawLeafSprites();
  SetDrawTint(1.0f, 1.0f, 1.0f, 1.0f);
}

void EaseTint() {
  // A frame of over 3.3 s (a resume from sleep) arrives at the target instead of passing it.
  currentTint = currentTint.Lerp(targetTint, std::min(1.0f, 0.0003f * frameDelta));
}

ColorF EaseTintForChange() {
  ColorF before = currentTint;
  EaseTint();
  SetDrawTint(currentTint.r, currentTint.g, currentTint.b, currentTint.a);
  return before;
}

void DrawScene(TextureRecord* background) {
  SetDrawTint(currentTint.r, currentTint.g, currentTint.b, currentTint.a);
  EaseTint();
  DrawScenePasses(background, BackgroundFilter::kPointThenLinear, kNoChange);
}
