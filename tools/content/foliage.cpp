/*
 * Paints leafy branch pictures for the object list. PaintBranch lays out one drooping branch along
 * the curve from BranchPoint, lists twigs that alternate sides, draws bark, then scatters leaves
 * over the twigs in three passes from dark to light. One Rng seeded from the look makes every
 * random choice. The painting never changes the order of the draws, so a look gives the same
 * layout at scale 1 and scale 2, and only the detail differs. AddFoliagePictures registers three
 * looks under the entries that the engine animates as leaves.
 */
#include "foliage.h"

#include <cmath>

#include "content.h"
#include "noise.h"

namespace {

// Sizes are in layout units; `seed` both seeds the Rng and sets the phase of the branch's wobble.
struct LeafLook {
  Rgb dark, light, bark;
  float leafLength, leafWidth;
  int leavesPerTwig;
  float droop;  // how far the branch sags toward its tip
  uint32_t seed;
};

struct Point {
  float x, y;
};

// `t` runs from 0 at the butt to 1 at the tip; x reaches 95% of the width and y sags quadratically
// from mid-height. For example, with droop 0.25 and height 256, the tip lies at 128 + 64 = 192,
// give or take the 6-unit wobble.
Point BranchPoint(const LeafLook& look, float t, float width, float height) {
  return {t * width * 0.95f, height * 0.5f + look.droop * height * t * t - 6 * std::sin(t * 7 + float(look.seed))};
}

// A pointed leaf from its stalk at (x, y): one half catches the light, the midrib is darker.
void FillLeaf(Image& image, float x, float y, float angle, float length, float width, Rgb base) {
  // Converts to pixels; the box below is a square of half-side length + 1, so the leaf fits at any
  // angle.
  const float s = float(image.scale);
  x = (x - image.originX) * s;
  y *= s;
  length *= s;
  width *= s;
  float cs = std::cos(angle), sn = std::sin(angle);
  int x0 = int(std::floor(x - length - 1)), x1 = int(std::ceil(x + length + 1));
  int y0 = int(std::floor(y - length - 1)), y1 = int(std::ceil(y + length + 1));
  for (int py = y0; py <= y1; ++py)
    for (int px = x0; px <= x1; ++px) {
      float dx = float(px) + 0.5f - x, dy = float(py) + 0.5f - y;
      // `u` is the fraction of the way from stalk to tip along the leaf's axis; `v` is the signed
      // distance across it in pixels.
      float u = (dx * cs + dy * sn) / length, v = -dx * sn + dy * cs;
      if (u <= 0 || u >= 1) continue;
      // The half-width is zero at both ends and widest where u^0.8 = 0.5, near u = 0.42, so the
      // leaf swells nearer its stalk than its tip.
      float half = width * 0.5f * std::pow(std::sin(3.14159265f * std::pow(u, 0.8f)), 0.8f);
      float coverage = Clamp01(half - std::fabs(v) + 0.5f);
      if (coverage <= 0) continue;
      // The v < 0 half is brightened and the other darkened, giving one lit side.
      float side = v < 0 ? 1.15f : 0.85f;
      float rib = Smoothstep(0.0f, 1.2f, std::fabs(v)) * 0.15f + 0.85f;
      if (image.scale > 1) {  // side veins running out from the midrib toward the tip
        // Veins are only drawn at scale 2 or more, where they are wider than a pixel.
        float vein = std::cos((u * 7 - std::fabs(v) / length * 5) * 6.2831853f);
        rib *= 1 - 0.12f * Smoothstep(0.8f, 1.0f, vein) * Smoothstep(0.5f, 2.0f, std::fabs(v));
      }
      Over(image, px, py, base * (side * rib * (0.9f + 0.2f * u)), coverage);
    }
}

void DrawLeaf(Image& image, float x, float y, float angle, const LeafLook& look, Rng& rng, float depth) {
  // Each leaf draws four values from the shared Rng, so every skipped or drawn leaf keeps the
  // sequence aligned.
  float length = look.leafLength * rng.Range(0.7f, 1.15f);
  float width = look.leafWidth * rng.Range(0.8f, 1.15f);
  Rgb base = Mix(look.dark, look.light, Clamp01(depth + rng.Range(-0.2f, 0.2f)));
  base = base * rng.Range(0.9f, 1.1f);
  FillLeaf(image, x, y, angle, length, width, base);
}

Image PaintBranch(const LeafLook& look, int scale) {
  const int w = 512, h = 256;
  Image image = Image::Drawn(w, h, scale, 0, look.light, 0.0f);
  Rng rng(look.seed);
  // Twigs first (as a list), then leaves back to front, so the front layer is the lightest.
  struct Twig {
    Point from, to;
  };
  std::vector<Twig> twigs;
  // Twigs are spaced by a random step of 0.04 to 0.07 along the branch. Their length shrinks from
  // 1.1x at the butt to 0.6x at the tip, and the tip row is clamped to 22 units from the top and
  // bottom edges.
  for (float t = 0.08f; t < 0.97f; t += rng.Range(0.04f, 0.07f)) {
    Point p = BranchPoint(look, t, w, h);
    float side = twigs.size() % 2 ? -1.0f : 1.0f;
    float angle = side * rng.Range(0.5f, 1.1f) + 0.15f;
    float length = rng.Range(40, 80) * (1.1f - t * 0.5f);
    Point q = {p.x + std::cos(angle) * length, p.y + std::sin(angle) * length};
    q.y = std::fmin(std::fmax(q.y, 22.0f), float(h) - 22.0f);
    twigs.push_back({p, q});
  }
  // There are 40 capsule segments whose radius tapers from 7 units to 1.4 at the tip.
  for (int i = 0; i < 40; ++i) {
    float a = float(i) / 40, b = float(i + 1) / 40;
    Point p = BranchPoint(look, a, w, h), q = BranchPoint(look, b, w, h);
    FillCapsule(image, p.x, p.y, q.x, q.y, 7 * (1 - a * 0.8f), 7 * (1 - b * 0.8f), look.bark, 1.0f);
  }
  for (const Twig& twig : twigs)
    FillCapsule(image, twig.from.x, twig.from.y, twig.to.x, twig.to.y, 2.2f, 0.9f, look.bark, 1.0f);
  // The three passes pass depths of 0.1, 0.5 and 0.9 to DrawLeaf, so each later, overlapping layer
  // is lighter.
  for (int layer = 0; layer < 3; ++layer) {
    float depth = float(layer) / 2.0f;
    for (const Twig& twig : twigs) {
      for (int k = 0; k < look.leavesPerTwig; ++k) {
        float s = rng.Range(0.15f, 1.05f);
        float x = Lerp(twig.from.x, twig.to.x, s), y = Lerp(twig.from.y, twig.to.y, s);
        float dir = std::atan2(twig.to.y - twig.from.y, twig.to.x - twig.from.x);
        float angle = dir + rng.Range(-1.3f, 1.3f) + 0.35f;
        // This skips leaves that would come within 4 units of the right edge or within a leaf
        // length of the top or bottom, because the saver clears a border there.
        if (x + look.leafLength > float(w) - 4 || y < look.leafLength || y > float(h) - look.leafLength) continue;
        DrawLeaf(image, x, y, angle, look, rng, depth * 0.8f + 0.1f);
      }
    }
  }
  return image;
}

}  // namespace

// Field order is dark, light, bark, leafLength, leafWidth, leavesPerTwig, droop, seed.
void AddFoliagePictures(Content& content) {
  // Broad summer leaves, small bright birch leaves, and dark late-summer oak.
  LeafLook beech{MakeRgb(0x16300E), MakeRgb(0x6E9E32), MakeRgb(0x3A2A1C), 26, 12, 7, 0.25f, 11};
  LeafLook birch{MakeRgb(0x35501A), MakeRgb(0xB8CC50), MakeRgb(0x5A4C3C), 15, 9, 10, 0.45f, 23};
  LeafLook oak{MakeRgb(0x10200A), MakeRgb(0x587A28), MakeRgb(0x2C2016), 22, 13, 8, 0.15f, 37};
  AddPicture(content, "leaves1", "leaves1.tga", PictureFormat::AlphaPair, [beech](int s) { return PaintBranch(beech, s); });
  AddPicture(content, "leaves2", "leaves2.tga", PictureFormat::AlphaPair, [birch](int s) { return PaintBranch(birch, s); });
  AddPicture(content, "leaves", "leaves.tga", PictureFormat::Tga, [oak](int s) { return PaintBranch(oak, s); });
}
