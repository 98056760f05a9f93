#include "cliffs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "noise.h"

float GorgeView::CentreAt(float nearness) const {
  // The gorge bends away: its far end lies off to one side of its near end.
  return Lerp(centreFar, centreNear, Smoothstep(0.1f, 1.2f, nearness));
}

namespace {

struct Vec3 {
  float x, y, z;
};

Vec3 Normalised(Vec3 v) {
  float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / n, v.y / n, v.z / n};
}

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Distance from the gorge's middle to the buttress's face at a row, in pixels.
float EdgeHalf(const GorgeView& view, float side, float nearness, uint32_t seed, float row, int finer) {
  float rim = view.vanishRow - view.rimRise * nearness, foot = view.FootRow(nearness);
  float t = (row - rim) / (foot - rim);
  float half = Lerp(view.rimHalf, view.footHalf, Clamp01(t)) * nearness;
  // A bulging nose with ledges: the face is not a straight line from rim to water.
  half -= std::sin(3.1415927f * Clamp01(t)) * 18 * nearness;
  half += Fbm(row / (60 * nearness), side * 3.3f, 4, seed, 0, 0, 0.5f, finer) * 22 * nearness;
  half += std::floor(Fbm(row / (35 * nearness), 7.1f, 2, seed + 1) * 3) * 5 * nearness;  // steps
  return half;
}

}  // namespace

float ButtressRim(const GorgeView& view, float side, float nearness, uint32_t seed, float x, int finer) {
  float u = side * (x - view.CentreAt(nearness));
  float rim = view.vanishRow - view.rimRise * nearness +
              Fbm(x / (70 * nearness), 0.5f, 3, seed + 2, 0, 0, 0.5f, finer) * 16 * nearness;
  // The top of the nose rounds off toward the gorge.
  float nose = view.rimHalf * nearness;
  return rim + std::fmax(0.0f, nose + 40 * nearness - u) * 0.6f;
}

void PaintButtress(Image& image, const GorgeView& view, const WallLook& look, float side, float nearness,
                   uint32_t seed) {
  const float centre = view.CentreAt(nearness);
  const float cell = 24 * nearness;  // rock features shrink with distance
  const float haze = look.farHaze * std::pow(Clamp01(1 - nearness / 1.4f), 1.6f);
  const Vec3 toSun = Normalised({-0.8f * look.lightFromLeft, 0.45f, 0.38f});
  // The cleft behind this buttress's edge lies in its shade; deeper on the side away from the sun.
  const bool sunward = side * look.lightFromLeft < 0;
  const float cleft = (sunward ? 26.0f : 55.0f) * nearness;
  const float s = float(image.scale);
  const int finer = image.Finer();
  const int top = image.Row(float(std::max(0, int(view.vanishRow - view.rimRise * nearness - 40 * nearness))));
  const int w = image.width, h = image.height;
  std::vector<float> halves(static_cast<size_t>(h), 0.0f);
  float narrowest = 1e9f;
  for (int y = top; y < h; ++y) {
    halves[size_t(y)] = EdgeHalf(view, side, nearness, seed, image.LY(y) + 0.5f, finer);
    narrowest = std::fmin(narrowest, halves[size_t(y)]);
  }
  // The columns this buttress can reach, and its relief sampled once per pixel there.
  const int from = side < 0 ? 0 : std::max(0, image.Column(float(int(centre + narrowest - cleft) - 2)));
  const int to = side < 0 ? std::min(w, image.Column(float(int(centre - narrowest + cleft) + 2))) : w;
  const int rows = h - top + 2;
  std::vector<float> relief(size_t(w + 2) * size_t(rows));
  for (int j = 0; j < rows; ++j)
    for (int i = from; i < to + 2; ++i) {
      float x = image.LX(i - 1) - centre, y = image.LY(top + j - 1);
      float joints = RidgedFbm(x / (cell * 1.6f), y / (cell * 5), 3, seed + 10, 0, 0, finer);
      float bedding = Fbm(x / (cell * 6), y / (cell * 0.8f), 3, seed + 11, 0, 0, 0.5f, finer);
      float blocks = RidgedFbm(x / (cell * 3), y / (cell * 2.5f), 4, seed + 12, 0, 0, finer);
      float ribs = RidgedFbm(x / (cell * 7) + Fbm(x / (cell * 9), y / (cell * 9), 2, seed + 16) * 0.4f, y / (cell * 30), 3, seed + 17);
      relief[size_t(j) * size_t(w + 2) + size_t(i)] = (joints * 0.3f + bedding * 0.2f + blocks * 0.6f + ribs * 2.2f) * cell;
    }
  auto at = [&](int x, int y) {
    return relief[size_t(std::clamp(y - top + 1, 0, rows - 1)) * size_t(w + 2) + size_t(std::clamp(x + 1, 0, w + 1))];
  };
  // The buttress stands in the river: below its foot lies the water in front of it.
  const float foot = view.FootRow(nearness);
  auto waterline = [&](float x) {
    return 2 + Fbm(x / (12 * nearness), 0.3f, 2, seed + 14, 0, 0, 0.5f, finer) * 4 * nearness;
  };
  const int bottom = std::min(h, image.Row(float(int(foot + 8 * nearness) + 2)));
  for (int py = top; py < bottom; ++py) {
    float half = halves[size_t(py)];
    const float y = image.LY(py);
    for (int px = from; px < to; ++px) {
      const float x = image.LX(px);
      float u = side * (x + 0.5f - centre) - half;  // pixels into the buttress from its face
      if (u < -cleft) continue;
      if (u < 0) {  // the farther wall just beside this edge: shade of the cleft
        float shadow = std::pow(1 + u / cleft, 2.0f) * (sunward ? 0.35f : 0.55f);
        float* p = image.At(px, py);
        if (p[3] > 0.5f)
          for (int k = 0; k < 3; ++k) p[k] = Lerp(p[k], (&look.shade.r)[k] * 0.6f, shadow);
        continue;
      }
      float rim = ButtressRim(view, side, nearness, seed, x + 0.5f, finer);
      float coverage = Clamp01(u * s + 0.5f) * image.Below(y, rim) * Clamp01((foot + waterline(x) - y) * s);
      if (coverage <= 0) continue;
      // The face turns from facing across the gorge at its edge to facing the viewer, and
      // leans back a little toward the rim.
      float turn = std::exp(-std::pow((u - 30 * nearness) / (22 * nearness), 2.0f));
      Vec3 form = Normalised({-side * (1 - turn * 0.85f), 0.22f, 0.3f + turn * 1.2f});
      float dx = (at(px + 1, py) - at(px - 1, py)) * 0.5f * s, dy = (at(px, py + 1) - at(px, py - 1)) * 0.5f * s;
      Vec3 n = Normalised({form.x - dx * 0.9f, form.y + dy * 0.9f, form.z});
      float sun = std::fmax(0.0f, Dot(n, toSun));
      // Rims cast their shade on the lower walls: only the upper part of the face is in sun.
      float sunlit = Smoothstep(foot + 20 * nearness, view.vanishRow - 60 * nearness, y);
      float sky = 0.2f + 0.12f * n.y;
      float light = Clamp01(sky + sun * (0.35f + 0.65f * sunlit) * 1.05f);
      Rgb c = Mix(look.shade, look.lit, light);
      // Broad stains: grey where rain runs, ochre where the rock has flaked recently.
      float stain = Fbm(x / (cell * 7), y / (cell * 9), 3, seed + 15);
      c = Mix(c, Rgb{c.g, c.g * 0.98f, c.g * 0.97f}, Clamp01(stain * 1.2f)) * (0.92f + 0.16f * Clamp01(0.5f - stain));
      // Water-dark foot and a little moss on ledges that face up.
      float wet = Smoothstep(foot - 25 * nearness, foot + 3, y);
      c = c * (1 - 0.45f * wet);
      float moss = Smoothstep(0.15f, 0.5f, n.y) * Smoothstep(0.0f, 0.4f, Fbm(x / (cell * 1.5f), y / cell, 2, seed + 13, 0, 0, 0.5f, finer));
      c = Mix(c, MakeRgb(0x46562A) * (0.5f + light * 0.7f), moss * 0.3f);
      c = Mix(c, look.haze, haze);
      Paint(image, px, py, c, coverage);
    }
  }
}
