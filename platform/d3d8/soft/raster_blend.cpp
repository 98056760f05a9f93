// Blending and the write to the target, in the software rasterizer.
#include "platform/d3d8/soft/raster_internal.h"

#include <algorithm>
#include <cmath>

namespace raster {

// Any function not listed here, D3DCMP_ALWAYS among them, falls to the default and passes.
bool Compare(DWORD func, uint32_t value, uint32_t reference) {
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    default: return true;
  }
}

// `channel` is the bit shift of the channel (0, 8, 16 or 24); at 24, the alpha channel, the colour
// factors take the alphas instead. A target without alpha counts as fully opaque, so `da` is 255.
static uint32_t BlendFactor(DWORD factor, int channel, uint32_t src, uint32_t dst, bool destHasAlpha) {
  uint32_t sa = src >> 24;
  uint32_t da = destHasAlpha ? dst >> 24 : 255;
  uint32_t sc = channel == 24 ? sa : Channel(src, channel);
  uint32_t dc = channel == 24 ? da : Channel(dst, channel);
  switch (factor) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return sc;
    case D3DBLEND_INVSRCCOLOR: return 255 - sc;
    case D3DBLEND_SRCALPHA: return sa;
    case D3DBLEND_INVSRCALPHA: return 255 - sa;
    case D3DBLEND_DESTALPHA: return da;
    case D3DBLEND_INVDESTALPHA: return 255 - da;
    case D3DBLEND_DESTCOLOR: return dc;
    case D3DBLEND_INVDESTCOLOR: return 255 - dc;
    // Saturated source alpha is 255 on alpha itself; on a colour channel with sa 200 and da 100 it
    // gives min(200, 155) = 155.
    case D3DBLEND_SRCALPHASAT: return channel == 24 ? 255 : std::min(sa, 255 - da);
    default: return 255;
  }
}

static uint32_t BlendGeneric(const RasterState& s, uint32_t src, uint32_t dst) {
  DWORD srcBlend = s.srcBlend;
  DWORD destBlend = s.destBlend;
  // The BOTH modes set both factors from the source blend alone, so whatever `destBlend` holds is
  // ignored.
  if (srcBlend == D3DBLEND_BOTHSRCALPHA) {
    srcBlend = D3DBLEND_SRCALPHA;
    destBlend = D3DBLEND_INVSRCALPHA;
  } else if (srcBlend == D3DBLEND_BOTHINVSRCALPHA) {
    srcBlend = D3DBLEND_INVSRCALPHA;
    destBlend = D3DBLEND_SRCALPHA;
  }
  uint32_t result = 0;
  for (int shift = 0; shift <= 24; shift += 8) {
    int sv = int(Mul255(Channel(src, shift), BlendFactor(srcBlend, shift, src, dst, s.target.hasAlpha)));
    int dv = int(Mul255(Channel(dst, shift), BlendFactor(destBlend, shift, src, dst, s.target.hasAlpha)));
    int v;
    switch (s.blendOp) {
      case D3DBLENDOP_SUBTRACT: v = sv - dv; break;
      case D3DBLENDOP_REVSUBTRACT: v = dv - sv; break;
      // MIN and MAX compare the raw channels and ignore both factors.
      case D3DBLENDOP_MIN: v = std::min(int(Channel(src, shift)), int(Channel(dst, shift))); break;
      case D3DBLENDOP_MAX: v = std::max(int(Channel(src, shift)), int(Channel(dst, shift))); break;
      default: v = sv + dv; break;
    }
    // The clamp keeps each channel a byte: ADD can reach 510, and REVSUBTRACT with sv 200 and dv
    // 100 gives -100, stored as 0.
    result |= uint32_t(std::clamp(v, 0, 255)) << shift;
  }
  return result;
}

// BlendKind 0 stores the source as it is, 1 blends over, 2 uses the generic blend and 3 adds by
// source colour. A pixel the alpha test rejects writes no depth. Depth is written before blending,
// even where the blend would leave the pixel unchanged.
template <int BlendKind, bool AlphaTest, bool Depth>
static void Output(const RasterContext& c, const Segment& g, const uint32_t* src, uint32_t* dst, uint32_t* depth) {
  const RasterState& s = *c.state;
  const float depthScale = float(s.target.depthMax);
  for (int i = 0; i < g.count; ++i) {
    uint32_t p = src[i];
    if (AlphaTest && !c.alphaPass[p >> 24]) continue;
    if (Depth) {
      // Depth is interpolated along the segment, clamped and rounded: z 0.5 with a depthMax of
      // 65535 gives 32767.5 + 0.5, stored as 32768.
      float z = std::clamp(g.z + g.dz * float(i), 0.0f, 1.0f);
      uint32_t zq = uint32_t(double(z) * depthScale + 0.5);
      if (!Compare(s.depthFunc, zq, depth[i])) continue;
      if (c.depthWrite) depth[i] = zq;
    }
    if (BlendKind == 1) p = BlendOver(p, dst[i]);
    if (BlendKind == 2) p = BlendGeneric(s, p, dst[i]);
    if (BlendKind == 3) p = BlendAddBySourceColor(p, dst[i]);
    dst[i] = p;
  }
}

using OutputFunction = void (*)(const RasterContext&, const Segment&, const uint32_t*, uint32_t*, uint32_t*);

// Each flag pair gets its own instantiation, so the per-pixel loop has no branches on the flags.
template <int BlendKind>
OutputFunction PickOutput(bool alphaTest, bool depth) {
  if (alphaTest) return depth ? Output<BlendKind, true, true> : Output<BlendKind, true, false>;
  return depth ? Output<BlendKind, false, true> : Output<BlendKind, false, false>;
}

// Any blend kind other than 0, 1 and 3 goes to the generic blender.
OutputFunction PickOutput(const RasterContext& c) {
  bool alphaTest = c.state->alphaTest;
  switch (c.blendKind) {
    case 0: return PickOutput<0>(alphaTest, c.depthActive);
    case 1: return PickOutput<1>(alphaTest, c.depthActive);
    case 3: return PickOutput<3>(alphaTest, c.depthActive);
    default: return PickOutput<2>(alphaTest, c.depthActive);
  }
}

// An alpha test that turns away only pixels the blend would leave untouched costs without
// changing anything.
static bool AlphaTestMatters(const RasterContext& c) {
  if (!c.state->alphaTest) return false;
  // Under blend kind 1, alpha 0 is skipped. A test that rejects only alpha 0 therefore does not
  // matter, while one that also rejects alpha 1 does.
  for (int a = c.blendKind == 1 ? 1 : 0; a < 256; ++a) {
    if (!c.alphaPass[a]) return true;
  }
  return false;
}

void PickWrite(RasterContext& c) {
  c.write = nullptr;
  c.shadeIntoTarget = false;
  c.blendWhileShading = false;
  c.spanBlend = SpanBlend::kReplace;
  // Depth and the generic blend keep the per-pixel Output path, so `write` stays null and
  // `spanBlend` stays at replace.
  if (c.depthActive || c.blendKind == 2) return;
  // Index 2 is never read, because kind 2 has already returned above.
  static const SpanBlend kBlends[4] = {SpanBlend::kReplace, SpanBlend::kOver, SpanBlend::kReplace,
                                       SpanBlend::kAddBySourceColor};
  bool alphaTest = AlphaTestMatters(c);
  c.spanBlend = kBlends[c.blendKind];
  c.write = PickWriteSpan(c.spanBlend, alphaTest);
  // Shading goes straight into the target only when it replaces the pixels and no alpha test has
  // to run first.
  c.shadeIntoTarget = c.blendKind == 0 && !alphaTest;
  c.blendWhileShading = !alphaTest;
}

}  // namespace raster
