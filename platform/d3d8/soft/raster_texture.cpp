// The texture stage of the software rasterizer: choosing levels, sampling them, stage 0.
#include "platform/d3d8/soft/raster_internal.h"

#include <algorithm>
#include <cmath>

namespace raster {

// Texture sampling

static int AddressIndex(int i, int size, DWORD mode) {
  // Maps any index into 0..size-1; size must be positive. Mirror repeats every 2*size, reflecting
  // alternate copies: size 4 with i = 5 gives 2, and i = -1 gives 0.
  switch (mode) {
    case D3DTADDRESS_MIRROR: {
      int period = 2 * size;
      int m = ((i % period) + period) % period;
      return m < size ? m : period - 1 - m;
    }
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_BORDER:
      return std::clamp(i, 0, size - 1);
    // Reflects negatives once (-1 to 0, -3 to 2), then clamps, so indices past one mirrored copy
    // stick to an edge texel.
    case D3DTADDRESS_MIRRORONCE:
      return std::clamp(i < 0 ? -i - 1 : i, 0, size - 1);
    // Wrap and other modes: adding size lifts C++'s negative remainders, so size 4 with i = -1
    // gives 3.
    default:
      return ((i % size) + size) % size;
  }
}

// Keeps coordinate products inside int range before the float-to-int casts.
static inline float Bounded(float f) { return std::clamp(f, -1.0e9f, 1.0e9f); }

// Point sampling reads the texel holding (u*w, v*h). Bilinear shifts by half a texel so that each
// texel centre gets full weight, then mixes the 2x2 block in 256ths: w = 4, u = 0.5 gives fu =
// 1.5, columns 1 and 2, weight 128.
static uint32_t SampleLevel(const RasterState& s, const RasterTextureLevel& level, float u, float v, bool linear) {
  const int w = level.width;
  const int h = level.height;
  if (!linear) {
    int iu = AddressIndex(int(std::floor(Bounded(u * w))), w, s.addressU);
    int iv = AddressIndex(int(std::floor(Bounded(v * h))), h, s.addressV);
    return level.texels[iv * w + iu];
  }
  float fu = Bounded(u * w - 0.5f);
  float fv = Bounded(v * h - 0.5f);
  float bu = std::floor(fu);
  float bv = std::floor(fv);
  int u0 = int(bu);
  int v0 = int(bv);
  uint32_t wu = uint32_t((fu - bu) * 256.0f);
  uint32_t wv = uint32_t((fv - bv) * 256.0f);
  int x0 = AddressIndex(u0, w, s.addressU);
  int x1 = AddressIndex(u0 + 1, w, s.addressU);
  const uint32_t* row0 = level.texels + AddressIndex(v0, h, s.addressV) * w;
  const uint32_t* row1 = level.texels + AddressIndex(v0 + 1, h, s.addressV) * w;
  return Bilinear(row0[x0], row0[x1], row1[x0], row1[x1], std::min(wu, 256u), std::min(wv, 256u));
}

// The weight of the second mip level in 256ths.
uint32_t LevelWeight(const Triangle& t) { return uint32_t(t.levelBlend * 256.0f); }

// Each level is read at the same normalised (u, v), scaled by its own size, and a second level is
// mixed in by LevelWeight. alphaOr is ORed into every result. Needs level0 set and a bound
// texture.
uint32_t SampleTexture(const RasterState& s, const Triangle& t, float u, float v) {
  uint32_t c = SampleLevel(s, *t.level0, u, v, t.linear);
  if (t.level1) {
    uint32_t d = SampleLevel(s, *t.level1, u, v, t.linear);
    c = LerpPacked(c, d, LevelWeight(t));
  }
  return c | s.texture->alphaOr;
}

// ---------------------------------------------------------------------------------------------
// Texture stage 0

static uint32_t StageArgument(const RasterState& s, DWORD arg, uint32_t diffuse, uint32_t texel) {
  // Specular and temp read as zero in this stage. Complement inverts all four channels before
  // alpha replicate, so with both flags the inverted alpha is spread.
  uint32_t c;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE: c = texel; break;
    case D3DTA_TFACTOR: c = s.textureFactor; break;
    case D3DTA_SPECULAR: c = 0; break;
    case D3DTA_TEMP: c = 0; break;
    default: c = diffuse; break;  // D3DTA_DIFFUSE, and D3DTA_CURRENT on the first stage
  }
  if (arg & D3DTA_COMPLEMENT) c = ~c;
  if (arg & D3DTA_ALPHAREPLICATE) {
    uint32_t a = c >> 24;
    c = Pack(a, a, a, a);
  }
  return c;
}

// One channel of a stage operation; x and y are the two arguments' channels, the alphas are
// those of the diffuse colour, the texel and the texture factor.
static uint32_t StageChannel(DWORD op, uint32_t x, uint32_t y, uint32_t diffuseA, uint32_t texelA, uint32_t factorA) {
  // Only the two selects skip the final clamp: ADDSIGNED of 200 and 100 gives 172, while
  // ADDSIGNED2X gives 344, clamped to 255. BLENDCURRENTALPHA reads the diffuse alpha, the current
  // colour on this first stage.
  int v;
  switch (op) {
    case D3DTOP_SELECTARG1: return x;
    case D3DTOP_SELECTARG2: return y;
    case D3DTOP_MODULATE2X: v = int(Mul255(x, y)) * 2; break;
    case D3DTOP_MODULATE4X: v = int(Mul255(x, y)) * 4; break;
    case D3DTOP_ADD: v = int(x + y); break;
    case D3DTOP_ADDSIGNED: v = int(x + y) - 128; break;
    case D3DTOP_ADDSIGNED2X: v = (int(x + y) - 128) * 2; break;
    case D3DTOP_SUBTRACT: v = int(x) - int(y); break;
    case D3DTOP_ADDSMOOTH: v = int(x + y) - int(Mul255(x, y)); break;
    case D3DTOP_BLENDDIFFUSEALPHA: v = int(Mul255(x, diffuseA) + Mul255(y, 255 - diffuseA)); break;
    case D3DTOP_BLENDTEXTUREALPHA: v = int(Mul255(x, texelA) + Mul255(y, 255 - texelA)); break;
    case D3DTOP_BLENDFACTORALPHA: v = int(Mul255(x, factorA) + Mul255(y, 255 - factorA)); break;
    case D3DTOP_BLENDCURRENTALPHA: v = int(Mul255(x, diffuseA) + Mul255(y, 255 - diffuseA)); break;
    case D3DTOP_BLENDTEXTUREALPHAPM: v = int(x + Mul255(y, 255 - texelA)); break;
    default: return Mul255(x, y);  // D3DTOP_MODULATE and the operations this device lacks
  }
  return uint32_t(std::clamp(v, 0, 255));
}

// A disabled colour operation returns diffuse whole, alpha included. Otherwise each colour channel
// runs through colorOp, and alpha stays the diffuse alpha unless alphaOp is enabled.
uint32_t CombineStage(const RasterState& s, uint32_t diffuse, uint32_t texel) {
  if (s.colorOp == D3DTOP_DISABLE) return diffuse;
  uint32_t da = diffuse >> 24;
  uint32_t ta = texel >> 24;
  uint32_t fa = s.textureFactor >> 24;
  uint32_t c1 = StageArgument(s, s.colorArg1, diffuse, texel);
  uint32_t c2 = StageArgument(s, s.colorArg2, diffuse, texel);
  uint32_t r = StageChannel(s.colorOp, Channel(c1, 16), Channel(c2, 16), da, ta, fa);
  uint32_t g = StageChannel(s.colorOp, Channel(c1, 8), Channel(c2, 8), da, ta, fa);
  uint32_t b = StageChannel(s.colorOp, Channel(c1, 0), Channel(c2, 0), da, ta, fa);
  uint32_t a = da;
  if (s.alphaOp != D3DTOP_DISABLE) {
    uint32_t a1 = StageArgument(s, s.alphaArg1, diffuse, texel) >> 24;
    uint32_t a2 = StageArgument(s, s.alphaArg2, diffuse, texel) >> 24;
    a = StageChannel(s.alphaOp, a1, a2, da, ta, fa);
  }
  return Pack(a, r, g, b);
}

// ---------------------------------------------------------------------------------------------
// Levels

// Texture coordinate derivatives in texels of the top level, at the triangle's centroid.
static float TexelFootprint(const Triangle& t, const RasterTextureLevel& top, float cx, float cy) {
  // Under perspective the planes hold u*q and v*q, so the quotient rule gives the true derivatives
  // at the centroid. q <= 0 returns 1, which is level of detail 0. The result is the longer of the
  // x and y footprints in top-level texels.
  const Plane& pu = t.attributes[kU];
  const Plane& pv = t.attributes[kV];
  float dudx = pu.dx, dudy = pu.dy, dvdx = pv.dx, dvdy = pv.dy;
  if (t.perspective) {
    float q = t.q.At(cx, cy);
    if (q <= 0.0f) return 1.0f;
    float u = pu.At(cx, cy) / q;
    float v = pv.At(cx, cy) / q;
    dudx = (pu.dx - u * t.q.dx) / q;
    dudy = (pu.dy - u * t.q.dy) / q;
    dvdx = (pv.dx - v * t.q.dx) / q;
    dvdy = (pv.dy - v * t.q.dy) / q;
  }
  float w = float(top.width), h = float(top.height);
  float rx = std::sqrt(dudx * dudx * w * w + dvdx * dvdx * h * h);
  float ry = std::sqrt(dudy * dudy * w * w + dvdy * dvdy * h * h);
  return std::max(rx, ry);
}

static bool IsLinear(DWORD filter) { return filter != D3DTEXF_NONE && filter != D3DTEXF_POINT; }

void ChooseLevels(const RasterState& s, Triangle& t, float cx, float cy) {
  t.level0 = nullptr;
  t.level1 = nullptr;
  t.levelBlend = 0.0f;
  t.linear = false;
  if (!s.texture) return;
  const RasterTexture& tex = *s.texture;
  int base = std::min(int(s.maxMipLevel), tex.levelCount - 1);
  int last = tex.levelCount - 1;
  float footprint = TexelFootprint(t, tex.levels[0], cx, cy);
  float lod = (footprint > 0.0f ? std::log2(footprint) : -100.0f) + s.mipLodBias;
  if (lod <= 0.0f || s.mipFilter == D3DTEXF_NONE) {
    t.linear = IsLinear(lod <= 0.0f ? s.magFilter : s.minFilter);
    t.level0 = &tex.levels[base];
    return;
  }
  t.linear = IsLinear(s.minFilter);
  if (s.mipFilter == D3DTEXF_POINT) {
    t.level0 = &tex.levels[std::min(last, base + int(std::floor(lod + 0.5f)))];
    return;
  }
  int whole = int(std::floor(lod));
  float fraction = lod - float(whole);
  int first = std::min(last, base + whole);
  t.level0 = &tex.levels[first];
  if (first < last && fraction > 1.0f / 256.0f) {
    t.level1 = &tex.levels[first + 1];
    t.levelBlend = fraction;
  }
}

}  // namespace raster
