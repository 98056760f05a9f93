// Setup and clipping in the software rasterizer: clip space to screen, triangles to rows.
#include "platform/d3d8/soft/raster_internal.h"

#include <algorithm>
#include <cmath>

namespace raster {

// The first pixel column at or right of the edge (xa, ya)-(xb, yb), all 28.4 with ya < yb, on
// successive rows: ceil(num / den) where num grows by the same amount every row, kept as
// quotient and remainder so that it stays exact and two triangles sharing the edge agree.
struct EdgeWalker {
  // column is the current row's pixel column and remainder equals column * den - num, kept in [0,
  // den); den is dy * kSubPixel, and each row adds stepWhole * den + stepRest to num.
  int64_t column, remainder, den, stepWhole, stepRest;

  // The edge's x at sub-pixel row ys is xa + (ys - ya) * (xb - xa) / dy sub-pixels; dividing by
  // kSubPixel gives pixels, and num / den is that with both scaled by dy. For (0,0)-(32,16) from
  // ys = 0: den = 256, num = 0, column 0, step 512, so stepWhole = 2, stepRest = 0.
  void Start(int xa, int ya, int xb, int yb, int ys) {
    int64_t dy = int64_t(yb) - ya;
    den = dy * kSubPixel;
    int64_t num = int64_t(xa) * dy + (int64_t(ys) - ya) * (int64_t(xb) - xa);
    // Ceiling as the negated floor of the negation, so that it is exact for negative numerators
    // too.
    column = -FloorDiv(-num, den);
    remainder = column * den - num;
    int64_t step = int64_t(kSubPixel) * (int64_t(xb) - xa);
    stepWhole = FloorDiv(step, den);
    stepRest = step - stepWhole * den;
  }
  void Next() {
    // Subtracting stepRest leaves remainder in (-den, den), so one correction restores the
    // invariant.
    column += stepWhole;
    remainder -= stepRest;
    if (remainder < 0) {
      column += 1;
      remainder += den;
    }
  }
};

// ---------------------------------------------------------------------------------------------
// Triangle setup

static Plane MakePlane(const float* xs, const float* ys, float a0, float a1, float a2, float inverseArea) {
  // Solves the attribute's gradients from two edges by Cramer's rule; inverseArea must be the
  // reciprocal of their cross product in pixel units. For corners (0,0), (1,0), (0,1) with values
  // 0, 1, 0 and inverseArea 1: dx = 1, dy = 0, origin = 0.
  float e1x = xs[1] - xs[0], e1y = ys[1] - ys[0];
  float e2x = xs[2] - xs[0], e2y = ys[2] - ys[0];
  float d1 = a1 - a0, d2 = a2 - a0;
  Plane p;
  p.dx = (d1 * e2y - d2 * e1y) * inverseArea;
  p.dy = (d2 * e1x - d1 * e2x) * inverseArea;
  p.origin = a0 - p.dx * xs[0] - p.dy * ys[0];
  return p;
}

// Any index past kU returns v.
static float AttributeOf(const ScreenVertex& v, int k) {
  switch (k) {
    case kR: return v.r;
    case kG: return v.g;
    case kB: return v.b;
    case kA: return v.a;
    case kU: return v.u;
    default: return v.v;
  }
}

uint32_t PackVertexColor(const ScreenVertex& v) {
  // Clamped to 0..255 and rounded to nearest before packing.
  auto ch = [](float f) { return uint32_t(std::clamp(f, 0.0f, 255.0f) + 0.5f); };
  return Pack(ch(v.a), ch(v.r), ch(v.g), ch(v.b));
}

// A screen coordinate in whole sub-pixels, where the rasterizer puts corners.
int SubPixels(float coordinate) { return int(std::lrint(std::clamp(coordinate, -1.0e6f, 1.0e6f) * kSubPixel)); }

// Rows are sampled at their top edge (row * kSubPixel) and columns at their left edge; a row at
// exactly the top corner is drawn and one at the bottom is not, and a span stops before the right
// edge's column, so a pixel on an edge two triangles share goes to one of them.
static void DrawScreenTriangle(RasterContext& c, const ScreenVertex* v[3]) {
  const RasterState& s = *c.state;
  // Corners are snapped to sub-pixels first and the planes are built from the snapped positions,
  // so the attributes match the edges actually walked.
  int fx[3], fy[3];
  float xs[3], ys[3];
  for (int i = 0; i < 3; ++i) {
    fx[i] = SubPixels(v[i]->x);
    fy[i] = SubPixels(v[i]->y);
    xs[i] = float(fx[i]) / kSubPixel;
    ys[i] = float(fy[i]) / kSubPixel;
  }
  // Twice the signed area in sub-pixels squared; zero means the corners are collinear or coincide
  // after snapping.
  int64_t area = (int64_t(fx[1]) - fx[0]) * (int64_t(fy[2]) - fy[0]) -
                 (int64_t(fx[2]) - fx[0]) * (int64_t(fy[1]) - fy[0]);
  if (area == 0) return;
  // Screen y grows downwards, so a positive area is a clockwise triangle.
  if (s.cullMode == D3DCULL_CCW && area < 0) return;
  if (s.cullMode == D3DCULL_CW && area > 0) return;
  // The viewport may reach past the target (a picture cropped to fill the screen).
  const int top = FirstOwnedRow(c, std::max({CeilDiv(std::min({fy[0], fy[1], fy[2]}), kSubPixel), s.viewportY, 0}));
  // Exclusive: the last row drawn is the last one whose top edge lies above the lowest corner.
  const int bottom = std::min({CeilDiv(std::max({fy[0], fy[1], fy[2]}), kSubPixel), s.viewportY + s.viewportHeight,
                               s.target.height});
  if (top >= bottom) return;

  Triangle t;
  // area is in sub-pixels squared; multiplying by kSubPixel squared turns its reciprocal into
  // pixel units, e.g. area 256 gives 1.
  float inverseArea = float(kSubPixel * kSubPixel) / float(area);
  t.z = MakePlane(xs, ys, v[0]->z, v[1]->z, v[2]->z, inverseArea);
  float q0 = v[0]->q;
  // Perspective only when q differs noticeably between corners; otherwise q is taken as 1
  // everywhere and attributes interpolate linearly with no per-pixel divide.
  t.perspective = std::fabs(v[1]->q - q0) > 1e-6f * std::fabs(q0) || std::fabs(v[2]->q - q0) > 1e-6f * std::fabs(q0);
  float q[3];
  for (int i = 0; i < 3; ++i) q[i] = t.perspective ? v[i]->q : 1.0f;
  t.q = MakePlane(xs, ys, q[0], q[1], q[2], inverseArea);
  for (int k = 0; k < kAttributeCount; ++k) {
    // With perspective each attribute is multiplied by q, so its plane is linear on screen;
    // Evaluate divides by the q plane afterwards.
    t.attributes[k] = MakePlane(xs, ys, AttributeOf(*v[0], k) * q[0], AttributeOf(*v[1], k) * q[1],
                                AttributeOf(*v[2], k) * q[2], inverseArea);
  }
  uint32_t c0 = PackVertexColor(*v[0]);
  t.flatColor = c0;
  // Identical packed corner colours make the triangle flat even without flat shading, so the
  // per-pixel colour ramps are skipped.
  t.flat = s.flatShading || (PackVertexColor(*v[1]) == c0 && PackVertexColor(*v[2]) == c0);
  t.flatFixed = FlatFixed(c0);
  // One level choice for the whole triangle, taken at its centroid.
  ChooseLevels(s, t, (xs[0] + xs[1] + xs[2]) / 3.0f, (ys[0] + ys[1] + ys[2]) / 3.0f);
  t.fastShader = PickFastShader(c, t, &t.span, &t.shadeIntoTarget);
  // Trimming needs the kernel to blend over the target by texel alpha, a texture whose alphaOr is
  // zero, and visibleColumns on every level used.
  t.trimClear = rasterSkipsUnchangedPixels && t.fastShader && t.shadeIntoTarget && c.spanBlend == SpanBlend::kOver && s.texture->alphaOr == 0 &&
                t.level0->visibleColumns && (!t.level1 || t.level1->visibleColumns);
  // Blended over the target by its alpha, a texture times a clear diffuse leaves every pixel as
  // it was (the incoming scene's first frames).
  if (t.fastShader && t.shadeIntoTarget && c.spanBlend == SpanBlend::kOver && t.flat && (t.flatColor >> 24) == 0) {
    return;
  }
  OutputFunction output = PickOutput(c);

  // Rows top to bottom: sort the corners by y.
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int a, int b) { return fy[a] < fy[b]; });
  int x0 = fx[order[0]], y0 = fy[order[0]];
  int x1 = fx[order[1]], y1 = fy[order[1]];
  int x2 = fx[order[2]], y2 = fy[order[2]];
  int64_t sortedArea = (int64_t(x1) - x0) * (int64_t(y2) - y0) - (int64_t(x2) - x0) * (int64_t(y1) - y0);
  // Corners sorted by y: a positive area means the middle corner lies right of the long edge from
  // the first to the last, so the long edge bounds the spans on the left.
  bool longEdgeLeft = sortedArea > 0;

  int clipLeft = std::max(s.viewportX, 0);
  int clipRight = std::min(s.viewportX + s.viewportWidth, s.target.width);
  int minX = std::min({fx[0], fx[1], fx[2]}), maxX = std::max({fx[0], fx[1], fx[2]});
  // The touched rectangle only grows; RasterBegin starts it empty (left and top at INT32_MAX), so
  // the first triangle sets it.
  c.touchedLeft = std::min(c.touchedLeft, std::max(int(FloorDiv(minX, kSubPixel)), clipLeft));
  c.touchedRight = std::max(c.touchedRight, std::min(CeilDiv(maxX, kSubPixel) + 1, clipRight));
  c.touchedTop = std::min(c.touchedTop, top);
  c.touchedBottom = std::max(c.touchedBottom, bottom);
  EdgeWalker longEdge, shortEdge;
  longEdge.Start(x0, y0, x2, y2, top * kSubPixel);
  // Whether the first drawn row is above the middle corner decides which short edge starts.
  bool upper = top * kSubPixel < y1;
  if (upper) {
    shortEdge.Start(x0, y0, x1, y1, top * kSubPixel);
  } else {
    shortEdge.Start(x1, y1, x2, y2, top * kSubPixel);
  }
  // Both walkers advance on every row, including rows skipped below, so their columns stay right
  // for later rows.
  for (int row = top; row < bottom; ++row, longEdge.Next(), shortEdge.Next()) {
    if (upper && row * kSubPixel >= y1) {
      upper = false;
      // Restarted at the row rather than stepped, so the lower edge's columns are exact from its
      // first row on.
      shortEdge.Start(x1, y1, x2, y2, row * kSubPixel);
    }
    int64_t longX = longEdge.column;
    int64_t shortX = shortEdge.column;
    // Span is [left, right) clipped to the viewport within the target; empty when the edges cross
    // or the clip removes it.
    int left = int(std::max<int64_t>(longEdgeLeft ? longX : shortX, clipLeft));
    int right = int(std::min<int64_t>(longEdgeLeft ? shortX : longX, clipRight));
    if (left < right && OwnsRow(c, row) && RowRedrawn(c, row)) DrawSpan(c, t, output, row, left, right);
  }
}

// ---------------------------------------------------------------------------------------------
// Clipping and projection

static float PlaneDistance(const RasterVertex& v, int plane) {
  // Signed distances in clip space, non-negative inside: near (z >= 0), far (z <= w), then x and y
  // within kGuardBand * w on each side.
  switch (plane) {
    case 0: return v.z;
    case 1: return v.w - v.z;
    case 2: return v.x + kGuardBand * v.w;
    case 3: return kGuardBand * v.w - v.x;
    case 4: return v.y + kGuardBand * v.w;
    default: return kGuardBand * v.w - v.y;
  }
}

static RasterVertex LerpVertex(const RasterVertex& a, const RasterVertex& b, float t) {
  // Interpolated before the divide by w, so the new corner lies on the clipped edge in clip space.
  auto l = [t](float x, float y) { return x + (y - x) * t; };
  return RasterVertex{l(a.x, b.x), l(a.y, b.y), l(a.z, b.z), l(a.w, b.w), l(a.r, b.r),
                      l(a.g, b.g), l(a.b, b.b), l(a.a, b.a), l(a.u, b.u), l(a.v, b.v)};
}

// Clips against each plane in planeMask in turn, alternating between polygon and scratch; the
// result is copied back when it ends in scratch.
static int ClipPolygon(RasterVertex* polygon, int count, int planeMask) {
  RasterVertex scratch[kMaxClipVertices];
  RasterVertex* in = polygon;
  RasterVertex* out = scratch;
  for (int plane = 0; plane < 6; ++plane) {
    if (!(planeMask & (1 << plane))) continue;
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const RasterVertex& a = in[i];
      const RasterVertex& b = in[(i + 1) % count];
      float da = PlaneDistance(a, plane);
      float db = PlaneDistance(b, plane);
      if (da >= 0.0f) out[n++] = a;
      // The signs differ, so da - db is never zero; da = 1, db = -3 puts the new corner a quarter
      // of the way from a to b.
      if ((da >= 0.0f) != (db >= 0.0f) && n < kMaxClipVertices) out[n++] = LerpVertex(a, b, da / (da - db));
      if (n >= kMaxClipVertices - 1) break;
    }
    count = n;
    std::swap(in, out);
    // Fewer than three corners left means nothing of the triangle is inside.
    if (count < 3) return 0;
  }
  if (in != polygon) std::copy(in, in + count, polygon);
  return count;
}

ScreenVertex Project(const RasterState& s, const RasterVertex& v) {
  ScreenVertex p;
  if (s.pretransformed) {
    p.x = v.x;
    p.y = v.y;
    p.z = v.z;
    // Pretransformed vertices keep their coordinates, and w is used as q directly; a w of zero or
    // below is replaced by 1.
    p.q = v.w > 0.0f ? v.w : 1.0f;
  } else {
    float q = 1.0f / v.w;
    // x/w of -1 maps to viewportX and +1 to viewportX + viewportWidth; y is flipped because screen
    // y grows downwards.
    p.x = float(s.viewportX) + (v.x * q + 1.0f) * float(s.viewportWidth) * 0.5f;
    p.y = float(s.viewportY) + (1.0f - v.y * q) * float(s.viewportHeight) * 0.5f;
    p.z = s.minZ + v.z * q * (s.maxZ - s.minZ);
    p.q = q;
  }
  p.r = v.r;
  p.g = v.g;
  p.b = v.b;
  p.a = v.a;
  p.u = v.u;
  p.v = v.v;
  return p;
}

// One bit per plane of PlaneDistance, set where the vertex is outside it.
int Outcode(const RasterVertex& v) {
  int code = 0;
  for (int plane = 0; plane < 6; ++plane) {
    if (PlaneDistance(v, plane) < 0.0f) code |= 1 << plane;
  }
  return code;
}

}  // namespace raster

using namespace raster;

// Read when a triangle decides whether to trim clear span ends.
bool rasterSkipsUnchangedPixels = true;

void RasterBegin(RasterContext& context, const RasterState& state) {
  context.state = &state;
  context.cover = nullptr;
  context.touchedLeft = context.touchedTop = INT32_MAX;
  context.touchedRight = context.touchedBottom = INT32_MIN;
  uint32_t reference = state.alphaRef & 0xFF;
  // Every alpha's test result is computed once here, so the per-pixel alpha test is a table
  // lookup.
  for (uint32_t a = 0; a < 256; ++a) context.alphaPass[a] = Compare(state.alphaFunc, a, reference);
  context.depthActive = state.depthTest && state.target.depth;
  context.depthWrite = context.depthActive && state.depthWrite;
  // blendKind: 0 no blending or a plain replace, 1 source-alpha over, 3 source colour added, 2 any
  // other blend.
  context.blendKind = 2;
  bool over = (state.srcBlend == D3DBLEND_SRCALPHA && state.destBlend == D3DBLEND_INVSRCALPHA) ||
              state.srcBlend == D3DBLEND_BOTHSRCALPHA;
  bool replace = state.srcBlend == D3DBLEND_ONE && state.destBlend == D3DBLEND_ZERO;
  if (!state.blend || (replace && state.blendOp == D3DBLENDOP_ADD)) {
    context.blendKind = 0;
  } else if (over && state.blendOp == D3DBLENDOP_ADD) {
    context.blendKind = 1;
  } else if (state.srcBlend == D3DBLEND_SRCCOLOR && state.destBlend == D3DBLEND_ONE &&
             state.blendOp == D3DBLENDOP_ADD) {
    context.blendKind = 3;
  }
  PickWrite(context);
  auto isDiffuse = [](DWORD arg) { return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT; };
  auto modulates = [&](DWORD op, DWORD a1, DWORD a2) {
    return op == D3DTOP_MODULATE &&
           ((a1 == D3DTA_TEXTURE && isDiffuse(a2)) || (a2 == D3DTA_TEXTURE && isDiffuse(a1)));
  };
  // True only when both colour and alpha are texture times diffuse (or current), the case
  // PickFastShader requires.
  context.modulateStage = modulates(state.colorOp, state.colorArg1, state.colorArg2) &&
                          modulates(state.alphaOp, state.alphaArg1, state.alphaArg2);
}

void RasterTriangle(RasterContext& context, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
  const RasterState& s = *context.state;
  if (s.pretransformed) {
    ScreenVertex p[3] = {Project(s, a), Project(s, b), Project(s, c)};
    const ScreenVertex* v[3] = {&p[0], &p[1], &p[2]};
    DrawScreenTriangle(context, v);
    return;
  }
  int codeA = Outcode(a), codeB = Outcode(b), codeC = Outcode(c);
  // All three corners outside one plane: the triangle cannot be visible.
  if (codeA & codeB & codeC) return;
  RasterVertex polygon[kMaxClipVertices] = {a, b, c};
  int count = 3;
  int planes = codeA | codeB | codeC;
  // Only planes some corner crosses are clipped against.
  if (planes) count = ClipPolygon(polygon, count, planes);
  if (count < 3) return;
  ScreenVertex projected[kMaxClipVertices];
  for (int i = 0; i < count; ++i) {
    // Only a corner exactly at the eye can be left with w = 0; it has no screen position.
    if (!(polygon[i].w > 0.0f)) return;
    projected[i] = Project(s, polygon[i]);
  }
  // The clipped polygon is convex, so it is drawn as a fan of triangles around its first corner.
  for (int i = 1; i + 1 < count; ++i) {
    const ScreenVertex* v[3] = {&projected[0], &projected[i], &projected[i + 1]};
    DrawScreenTriangle(context, v);
  }
}
