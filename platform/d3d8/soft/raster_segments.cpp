// Segments of the software rasterizer: the rows of a triangle, shaded in runs along them.
#include "platform/d3d8/soft/raster_internal.h"

#include <algorithm>
#include <cmath>

namespace raster {

static uint32_t ColorAt(const Segment& g, int i) {
  auto ch = [&](int k) { return uint32_t(g.color[k] + g.colorStep[k] * float(i) + 0.5f); };
  return Pack(ch(kA), ch(kR), ch(kG), ch(kB));
}

static void ShadeGeneric(const RasterState& s, const Triangle& t, const Segment& g, uint32_t* out) {
  for (int i = 0; i < g.count; ++i) {
    uint32_t diffuse = t.flat ? t.flatColor : ColorAt(g, i);
    uint32_t texel = SampleTexture(s, t, g.u + g.du * float(i), g.v + g.dv * float(i));
    out[i] = CombineStage(s, diffuse, texel);
  }
}

static FixedColor ToFixed(const Segment& g) {
  FixedColor f;
  for (int k = 0; k < 4; ++k) {
    f.c[k] = int32_t(g.color[k] * 65536.0f + 32768.0f);
    f.d[k] = int32_t(g.colorStep[k] * 65536.0f);
  }
  return f;
}

static void ShadeUntextured(const Triangle& t, const Segment& g, uint32_t* out) {
  if (t.flat) {
    std::fill(out, out + g.count, t.flatColor);
    return;
  }
  FixedColor color = ToFixed(g);
  for (int i = 0; i < g.count; ++i) out[i] = color.At(i);
}

// A segment's start within one repeat of the texture, and its steps, in whole textures: what every
// level of it scales by its own size.
struct RepeatCoords {
  double u, v, du, dv;
};

static RepeatCoords ToRepeat(const Segment& g) {
  return RepeatCoords{double(g.u) - std::floor(double(g.u)), double(g.v) - std::floor(double(g.v)), double(g.du),
                      double(g.dv)};
}

// 16.16 texels of a level whose sides are powers of two, so that the scaling is exact.
static FixedCoords ToFixed(const RepeatCoords& r, int width, int height, bool centreOffset) {
  const double w = double(width) * 65536.0, h = double(height) * 65536.0;
  FixedCoords f{uint32_t(int64_t(r.u * w)), uint32_t(int64_t(r.v * h)), uint32_t(int64_t(r.du * w)),
                uint32_t(int64_t(r.dv * h))};
  if (centreOffset) {
    f.u -= 0x8000;
    f.v -= 0x8000;
  }
  return f;
}

FixedColor FlatFixed(uint32_t color) {
  FixedColor f{};
  f.c[kFixedR] = int32_t(Channel(color, 16) << 16);
  f.c[kFixedG] = int32_t(Channel(color, 8) << 16);
  f.c[kFixedB] = int32_t(Channel(color, 0) << 16);
  f.c[kFixedA] = int32_t(Channel(color, 24) << 16);
  return f;
}

static bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

static bool IsWrappable(const RasterTextureLevel* level) {
  return level && IsPowerOfTwo(level->width) && IsPowerOfTwo(level->height);
}

static WrapTexture WrapLevel(const RasterTextureLevel& level, uint32_t alphaOr) {
  return WrapTexture{level.texels, uint32_t(level.width - 1), uint32_t(level.height - 1),
                     __builtin_ctz(uint32_t(level.width)), alphaOr};
}

// The span kernel for texture x diffuse over wrapped power-of-two levels, when the state and
// the triangle allow it; else null.
ShadeSpanFunction PickFastShader(const RasterContext& c, const Triangle& t, SpanTexture* span, bool* intoTarget) {
  const RasterState& s = *c.state;
  *intoTarget = c.shadeIntoTarget;
  if (!s.texture || s.colorOp == D3DTOP_DISABLE || !c.modulateStage) return nullptr;
  if (s.addressU != D3DTADDRESS_WRAP || s.addressV != D3DTADDRESS_WRAP || !IsWrappable(t.level0) ||
      (t.level1 && !IsWrappable(t.level1))) {
    return nullptr;
  }
  span->level[0] = WrapLevel(*t.level0, s.texture->alphaOr);
  span->level[1] = WrapLevel(t.level1 ? *t.level1 : *t.level0, s.texture->alphaOr);
  span->weight = t.level1 ? LevelWeight(t) : 0;
  SpanDiffuse diffuse = !t.flat ? SpanDiffuse::kGouraud
                        : t.flatColor == 0xFFFFFFFF ? SpanDiffuse::kWhite
                                                    : SpanDiffuse::kFlat;
  *intoTarget = c.blendWhileShading;
  return PickWrapShader(t.linear, t.level1 != nullptr, diffuse,
                        c.blendWhileShading ? c.spanBlend : SpanBlend::kReplace);
}

// A rotated span crosses rows of the level; beyond this many, finding its clear ends costs more
// than it saves.
constexpr int64_t kMostVisibleRows = 8;

// Pixels [*begin, *end) of `count` are the only ones whose samples of a level can read a texel
// with alpha; the rest read clear texels only. Left as all of them where that cannot be told
// (the span wraps around the level, or crosses too many of its rows).
static void VisibleRange(const WrapTexture& level, const int* visible, const FixedCoords& f, bool linear, int count,
                  int* begin, int* end) {
  *begin = 0;
  *end = count;
  if (!visible) return;
  // Every row a sample reads: a bilinear sample also reads the row below its own.
  const int64_t rowTravel = int64_t(int32_t(f.dv)) * (count - 1);
  const int64_t startRow = int64_t(f.v >> 16), endRow = (int64_t(f.v) + rowTravel) >> 16;
  const int64_t lowRow = std::min(startRow, endRow), highRow = std::max(startRow, endRow) + (linear ? 1 : 0);
  if (highRow - lowRow >= kMostVisibleRows) return;
  int first = 0, last = 0;
  for (int64_t r = lowRow; r <= highRow; ++r) {
    const uint32_t row = uint32_t(r) & level.maskV;
    if (visible[2 * row] >= visible[2 * row + 1]) continue;
    first = first < last ? std::min(first, visible[2 * row]) : visible[2 * row];
    last = std::max(last, visible[2 * row + 1]);
  }
  if (linear) --first;  // a bilinear sample also reads the column right of its own
  if (first >= last - (linear ? 1 : 0)) {
    *end = 0;
    return;
  }
  const int64_t limit = (int64_t(level.maskU) + (linear ? 0 : 1)) << 16;
  const int64_t u = int64_t(f.u), du = int32_t(f.du), last_u = u + du * (count - 1);
  if (u >= limit || last_u < 0 || last_u >= limit) return;
  const int64_t low = int64_t(first) << 16, high = int64_t(last) << 16;  // visible: low <= U(i) < high
  auto clamp = [count](int64_t i) { return int(std::clamp<int64_t>(i, 0, count)); };
  if (du > 0) {
    *begin = clamp(CeilDiv(low - u, du));
    *end = clamp(CeilDiv(high - u, du));
  } else if (du < 0) {
    *begin = clamp(FloorDiv(u - high, -du) + 1);
    *end = clamp(FloorDiv(u - low, -du) + 1);
  } else if (u < low || u >= high) {
    *end = 0;
  }
  if (*begin >= *end) *begin = *end = 0;
}

// Pixels [first, first + count) of the segment through the triangle's span kernel.
static void ShadeFast(const Triangle& t, const Segment& g, int first, int count, uint32_t* out) {
  SpanTexture span = t.span;
  const int levels = t.level1 ? 2 : 1;
  const RepeatCoords repeat = ToRepeat(g);
  for (int i = 0; i < levels; ++i) {
    span.coords[i] = ToFixed(repeat, int(span.level[i].maskU + 1), int(span.level[i].maskV + 1), t.linear);
  }
  FixedColor color = t.flat ? t.flatFixed : ToFixed(g);
  if (first > 0) AdvanceSpan(span, color, first);
  // Finding the clear ends costs divisions: worth it on spans longer than a few quads.
  if (t.trimClear && count >= kTrimmedSpan) {
    const RasterTextureLevel* source[2] = {t.level0, t.level1};
    int begin = count, end = 0;
    for (int i = 0; i < levels; ++i) {
      int b, e;
      VisibleRange(span.level[i], source[i]->visibleColumns, span.coords[i], t.linear, count, &b, &e);
      if (b < e) begin = std::min(begin, b), end = std::max(end, e);
    }
    if (begin >= end) return;
    if (begin > 0) AdvanceSpan(span, color, begin);
    out += begin;
    count = end - begin;
  }
  t.fastShader(span, color, count, out);
}

// Pixels [from, end) of the segment starting at pixel x of a row, shaded straight into it except
// where the cover is.
static void ShadeAroundCover(const OpaqueCover& cover, const Triangle& t, const Segment& g, int y, int x, int from,
                             int end, uint32_t* row) {
  int at = from;
  for (int k = cover.rowFirst[y - cover.top]; k < cover.rowFirst[y - cover.top + 1] && at < end; k += 2) {
    int first = cover.spans[k], last = cover.spans[k + 1];
    if (last <= at) continue;
    if (first >= end) break;
    if (first > at) ShadeFast(t, g, at - x, first - at, row + at);
    at = std::max(at, last);
  }
  if (at < end) ShadeFast(t, g, at - x, end - at, row + at);
}

static void Shade(const RasterContext& c, const Triangle& t, const Segment& g, uint32_t* out) {
  const RasterState& s = *c.state;
  if (t.fastShader) {
    ShadeFast(t, g, 0, g.count, out);
    return;
  }
  // A stage with no texture bound does no texture mapping: its output is the diffuse colour.
  if (!s.texture || s.colorOp == D3DTOP_DISABLE) {
    ShadeUntextured(t, g, out);
    return;
  }
  ShadeGeneric(s, t, g, out);
}

// The attributes from `from` on at (x, y).
static void Evaluate(const Triangle& t, float x, float y, int from, float* values) {
  if (!t.perspective) {
    for (int k = from; k < kAttributeCount; ++k) values[k] = t.attributes[k].At(x, y);
    return;
  }
  float q = t.q.At(x, y);
  float w = q > 0.0f ? 1.0f / q : 0.0f;
  for (int k = from; k < kAttributeCount; ++k) values[k] = t.attributes[k].At(x, y) * w;
}

static Segment MakeSegment(const Triangle& t, int y, int x, int count) {
  Segment g;
  g.count = count;
  float fy = float(y);
  float first[kAttributeCount], last[kAttributeCount];
  // A flat triangle's colour is its first corner's: the colour ramps would go unread.
  const int from = t.flat ? int(kU) : int(kR);
  Evaluate(t, float(x), fy, from, first);
  Evaluate(t, float(x + count - 1), fy, from, last);
  float inverse = count > 1 ? 1.0f / float(count - 1) : 0.0f;
  for (int k = 0; k < 4; ++k) {
    float a = t.flat ? 0.0f : std::clamp(first[k], 0.0f, 255.0f);
    float b = t.flat ? 0.0f : std::clamp(last[k], 0.0f, 255.0f);
    g.color[k] = a;
    g.colorStep[k] = (b - a) * inverse;
  }
  g.u = first[kU];
  g.v = first[kV];
  g.du = (last[kU] - first[kU]) * inverse;
  g.dv = (last[kV] - first[kV]) * inverse;
  g.z = t.z.At(float(x), fy);
  g.dz = t.z.dx;
  return g;
}

static void DrawSegment(RasterContext& c, const Triangle& t, OutputFunction output, int y, int x, int count,
                        bool covered, uint32_t* row, uint32_t* depthRow) {
  Segment g = MakeSegment(t, y, x, count);
  if (covered) {
    ShadeAroundCover(*c.cover, t, g, y, x, x, x + count, row);
    return;
  }
  if (t.shadeIntoTarget) {
    Shade(c, t, g, row + x);
    return;
  }
  Shade(c, t, g, c.source);
  if (c.write) {
    c.write(c.source, row + x, count, c.alphaPass);
  } else {
    output(c, g, c.source, row + x, depthRow ? depthRow + x : nullptr);
  }
}

// Which of the tiles pixels [x, x + count) of a row fall in are to be drawn.
enum class TilesToDraw { kNone, kSome, kAll };

static TilesToDraw SegmentTiles(const uint8_t* tiles, int x, int count) {
  if (!tiles) return TilesToDraw::kAll;
  bool any = false, all = true;
  for (int column = x / kTileWidth; column <= (x + count - 1) / kTileWidth; ++column) {
    any = any || tiles[column];
    all = all && tiles[column];
  }
  return all ? TilesToDraw::kAll : any ? TilesToDraw::kSome : TilesToDraw::kNone;
}

// Pixels (and depths) of a segment that spans tiles kept and tiles drawn: the segment is drawn
// whole, as it would be, and the kept tiles' pixels are put back.
struct KeptPixels {
  uint32_t pixels[kAffineSegment], depths[kAffineSegment];
};

static void PutBackKept(const uint8_t* tiles, const KeptPixels& kept, int x, int count, uint32_t* row, uint32_t* depthRow) {
  for (int column = x / kTileWidth; column <= (x + count - 1) / kTileWidth; ++column) {
    if (tiles[column]) continue;
    const int first = std::max(x, column * kTileWidth), end = std::min(x + count, (column + 1) * kTileWidth);
    std::copy(kept.pixels + (first - x), kept.pixels + (end - x), row + first);
    if (depthRow) std::copy(kept.depths + (first - x), kept.depths + (end - x), depthRow + first);
  }
}

// A segment shaded straight into the target, in the runs of its tiles that are drawn only.
static void ShadeDrawnTiles(const RasterContext& c, const Triangle& t, const uint8_t* tiles, int y, int x, int count,
                            bool covered, uint32_t* row) {
  const Segment g = MakeSegment(t, y, x, count);
  const int end = x + count;
  for (int from = x; from < end;) {
    const bool drawn = tiles[from / kTileWidth];
    int to = std::min(end, (from / kTileWidth + 1) * kTileWidth);
    while (to < end && bool(tiles[to / kTileWidth]) == drawn) to = std::min(end, to + kTileWidth);
    if (drawn && covered) {
      ShadeAroundCover(*c.cover, t, g, y, x, from, to, row);
    } else if (drawn) {
      ShadeFast(t, g, from - x, to - from, row + from);
    }
    from = to;
  }
}

void DrawSpan(RasterContext& c, const Triangle& t, OutputFunction output, int y, int x0, int x1) {
  const RasterTarget& target = c.state->target;
  uint32_t* row = target.pixels + size_t(y) * size_t(target.pitch);
  uint32_t* depthRow = target.depth ? target.depth + size_t(y) * size_t(target.depthPitch) : nullptr;
  const int segmentLength = t.perspective ? kPerspectiveSegment : kAffineSegment;
  const bool covered = c.cover && t.fastShader && t.shadeIntoTarget && y >= c.cover->top && y < c.cover->bottom &&
                       c.cover->rowFirst[y - c.cover->top] < c.cover->rowFirst[y - c.cover->top + 1];
  const uint8_t* tiles = c.redrawTiles ? c.redrawTiles + size_t(y / kBandRows) * size_t(c.tileColumns) : nullptr;
  KeptPixels kept;
  for (int x = x0; x < x1; x += segmentLength) {
    int count = std::min(segmentLength, x1 - x);
    const TilesToDraw which = SegmentTiles(tiles, x, count);
    if (which == TilesToDraw::kNone) continue;
    if (which == TilesToDraw::kSome && t.fastShader && t.shadeIntoTarget) {
      ShadeDrawnTiles(c, t, tiles, y, x, count, covered, row);
      continue;
    }
    if (which == TilesToDraw::kSome) {
      std::copy(row + x, row + x + count, kept.pixels);
      if (depthRow) std::copy(depthRow + x, depthRow + x + count, kept.depths);
    }
    DrawSegment(c, t, output, y, x, count, covered, row, depthRow);
    if (which == TilesToDraw::kSome) PutBackKept(tiles, kept, x, count, row, depthRow);
  }
}

}  // namespace raster
