// What the stages of the software rasterizer hand one another: the triangle set up for
// shading, the segments of its rows, and the functions each stage offers the others.
#pragma once
#include <d3d8.h>

#include <cstdint>

#include "platform/d3d8/soft/pixel_spans.h"
#include "platform/d3d8/soft/rasterizer.h"

namespace raster {

// Triangles reaching further than this many viewport half-sizes beyond the centre are clipped;
// the rest rely on the scissor to the viewport. Keeps screen coordinates small enough for the
// 28.4 fixed-point edge arithmetic.
constexpr float kGuardBand = 16.0f;
constexpr int kSubPixel = 16;
constexpr int kMaxClipVertices = 16;
constexpr int kAffineSegment = 256;
constexpr int kPerspectiveSegment = 16;
constexpr int kTrimmedSpan = 16;

struct ScreenVertex {
  float x, y, z, q;  // q = 1/w
  float r, g, b, a, u, v;
};

// value(x, y) = origin + dx * x + dy * y over the screen.
struct Plane {
  float origin, dx, dy;
  float At(float x, float y) const { return origin + dx * x + dy * y; }
};

enum Attribute { kR, kG, kB, kA, kU, kV, kAttributeCount };

struct Triangle {
  Plane z;
  Plane q;                           // used only with perspective
  Plane attributes[kAttributeCount]; // divided by w when perspective
  bool perspective;
  const RasterTextureLevel* level0;
  const RasterTextureLevel* level1;  // second level of a mip blend, else null
  float levelBlend;                  // weight of level1, 0..1
  bool linear;
  bool flat;
  uint32_t flatColor;
  FixedColor flatFixed;
  ShadeSpanFunction fastShader;  // null: the general stage
  SpanTexture span;              // the levels fastShader reads; coordinates filled per segment
  bool shadeIntoTarget;          // the shading writes (and blends) the target itself
  bool trimClear;                // blended over by alpha: span ends reading clear texels are skipped
};

// Segments: up to one span's worth of pixels on one row, attributes linear across it.
struct Segment {
  int count;
  float u, v, du, dv;  // normalised texture coordinates and steps
  float color[4], colorStep[4];  // r, g, b, a in 0..255
  float z, dz;
};

inline int CeilDiv(int64_t num, int64_t den) {
  return int(num >= 0 ? (num + den - 1) / den : -((-num) / den));
}

inline int64_t FloorDiv(int64_t num, int64_t den) {
  int64_t q = num / den;
  return (num % den != 0 && (num < 0) != (den < 0)) ? q - 1 : q;
}

// Setup and clipping
uint32_t PackVertexColor(const ScreenVertex& v);
int SubPixels(float coordinate);
ScreenVertex Project(const RasterState& s, const RasterVertex& v);
int Outcode(const RasterVertex& v);

// Texture stage
uint32_t SampleTexture(const RasterState& s, const Triangle& t, float u, float v);
uint32_t CombineStage(const RasterState& s, uint32_t diffuse, uint32_t texel);
uint32_t LevelWeight(const Triangle& t);
void ChooseLevels(const RasterState& s, Triangle& t, float cx, float cy);

// Segments
FixedColor FlatFixed(uint32_t color);
ShadeSpanFunction PickFastShader(const RasterContext& c, const Triangle& t, SpanTexture* span, bool* intoTarget);

// Blending
bool Compare(DWORD func, uint32_t value, uint32_t reference);
using OutputFunction = void (*)(const RasterContext&, const Segment&, const uint32_t*, uint32_t*, uint32_t*);
OutputFunction PickOutput(const RasterContext& c);
void PickWrite(RasterContext& c);

void DrawSpan(RasterContext& c, const Triangle& t, OutputFunction output, int y, int x0, int x1);

}  // namespace raster
