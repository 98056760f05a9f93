/*
 * Measures and draws single-byte text into 32-bit pixel buffers with one TrueType font, loaded
 * lazily from a fixed list of paths. EnsureFont guards every public entry, so loading is tried
 * once per process; after a failure, measuring returns zero and drawing does nothing. FindGlyph
 * rasterises coverage bitmaps on demand and keeps them in the single FontState, keyed by em size,
 * code point and quarter-pixel pen offset. FontMeasureText and FontDrawText advance the pen by the
 * same rule, horizontal advance plus kerning against the next byte.
 */
#include "platform/win32/gdi/font_render.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Static, so that no other user of stb_truetype in the program can clash with this copy.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace {

// Tried in order; the first file that opens, reads fully and parses is kept.
const char* const kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
};

// Glyph bitmaps are cached per size, code point and quarter-pixel offset: a dialog repaints the
// same few dozen glyphs on every mouse move.
const int kSubpixelSteps = 4;
// Once the cache is full, glyphs not yet cached are skipped while the pen still advances past
// them.
const int kMaxGlyphs = 4096;

// Coverage is one byte per pixel, width by height, top row first, allocated by stb_truetype and
// kept for the rest of the process; the offsets place it relative to the pen and the baseline.
struct GlyphBitmap {
  int emPixels;
  int codepoint;
  int subpixel;
  int width, height, xOffset, yOffset;
  unsigned char* coverage;
};

// The info record refers into fileData, so the file bytes must stay allocated while the font is
// used; tried makes loading one-shot even when it fails.
struct FontState {
  bool tried;
  bool loaded;
  unsigned char* fileData;
  stbtt_fontinfo info;
  GlyphBitmap glyphs[kMaxGlyphs];
  int glyphCount;
};

FontState font;

bool LoadFontFile() {
  for (const char* path : kFontPaths) {
    FILE* file = std::fopen(path, "rb");
    if (!file) continue;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // Allocates at least one byte so the free below always gets a real allocation, even when ftell
    // reports zero or an error.
    unsigned char* data = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
    bool read = size > 0 && std::fread(data, 1, size, file) == static_cast<size_t>(size);
    std::fclose(file);
    // Offset of font index 0, the first face in a collection file.
    if (read && stbtt_InitFont(&font.info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
      font.fileData = data;
      return true;
    }
    std::free(data);
  }
  return false;
}

bool EnsureFont() {
  if (!font.tried) {
    font.tried = true;
    font.loaded = LoadFontFile();
    if (!font.loaded)
      std::fprintf(stderr, "vesperglen: DejaVu Sans not found (install fonts-dejavu-core); "
                           "dialog text will be missing\n");
  }
  return font.loaded;
}

// Scales the em square to emPixels, not the ascent-to-descent height, so glyphs match a GDI-style
// em size.
float ScaleFor(int emPixels) {
  return stbtt_ScaleForMappingEmToPixels(&font.info, static_cast<float>(emPixels));
}

int CodepointOf(char c) {
  int code = static_cast<unsigned char>(c);
  // Control bytes become 0 and are skipped by callers; 0x80..0xFF are used directly as Latin-1
  // code points.
  return code >= 0x20 ? code : 0;
}

// Linear search over cached entries; a miss appends a new one.
const GlyphBitmap* FindGlyph(int emPixels, int codepoint, int subpixel) {
  for (int i = 0; i < font.glyphCount; i++) {
    const GlyphBitmap& g = font.glyphs[i];
    if (g.emPixels == emPixels && g.codepoint == codepoint && g.subpixel == subpixel) return &g;
  }
  if (font.glyphCount == kMaxGlyphs) return nullptr;
  GlyphBitmap& g = font.glyphs[font.glyphCount++];
  g.emPixels = emPixels;
  g.codepoint = codepoint;
  g.subpixel = subpixel;
  float scale = ScaleFor(emPixels);
  // Subpixel 0..3 shifts the glyph right by 0, 0.25, 0.5 or 0.75 pixel.
  float shift = static_cast<float>(subpixel) / kSubpixelSteps;
  // Blank glyphs such as the space can yield null coverage, which is cached too; FontDrawText
  // checks for it.
  g.coverage = stbtt_GetCodepointBitmapSubpixel(&font.info, scale, scale, shift, 0.0f, codepoint,
                                                &g.width, &g.height, &g.xOffset, &g.yOffset);
  return &g;
}

// Linear blend per channel: under 0, over 255 and coverage 128 give 0 + 255*128/255 = 128; the top
// byte of under is kept.
uint32_t Blend(uint32_t under, uint32_t over, int coverage) {
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int a = (under >> shift) & 0xFF;
    int b = (over >> shift) & 0xFF;
    result |= static_cast<uint32_t>(a + (b - a) * coverage / 255) << shift;
  }
  return result | (under & 0xFF000000u);
}

void DrawGlyph(const PixelTarget& target, const RECT& clip, const GlyphBitmap& g, int left, int top,
               uint32_t color) {
  // Intersects the glyph box with a clip already clamped to the target, so every index below stays
  // inside both buffers.
  int x0 = left > clip.left ? left : clip.left;
  int y0 = top > clip.top ? top : clip.top;
  int x1 = left + g.width < clip.right ? left + g.width : clip.right;
  int y1 = top + g.height < clip.bottom ? top + g.height : clip.bottom;
  for (int y = y0; y < y1; y++) {
    uint32_t* row = target.pixels + static_cast<ptrdiff_t>(y) * target.pitch;
    // Rows of the glyph are addressed relative to its own top-left corner, so clipped-off rows and
    // columns are skipped, not shifted.
    const unsigned char* source = g.coverage + (y - top) * g.width;
    for (int x = x0; x < x1; x++) {
      int coverage = source[x - left];
      if (coverage) row[x] = Blend(row[x], color, coverage);
    }
  }
}

int TextLength(const char* text, int count) {
  return count < 0 ? static_cast<int>(std::strlen(text)) : count;
}

// Pen advance from one glyph to the next, in font units, kerning included.
int AdvanceUnits(int codepoint, int next) {
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&font.info, codepoint, &advance, &bearing);
  if (next) advance += stbtt_GetCodepointKernAdvance(&font.info, codepoint, next);
  return advance;
}

}  // namespace

bool FontAvailable() { return EnsureFont(); }

FontMetrics FontGetMetrics(int emPixels) {
  FontMetrics metrics = {};
  if (!EnsureFont()) return metrics;
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &lineGap);
  float scale = ScaleFor(emPixels);
  metrics.ascent = static_cast<int>(std::ceil(ascent * scale));
  // Descent is negative in font units, so it is negated; both values round up to whole pixels.
  metrics.descent = static_cast<int>(std::ceil(-descent * scale));
  metrics.height = metrics.ascent + metrics.descent;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Fifty-two letters divided by 26 is twice the mean width; adding one and halving rounds it: a
  // total of 546 gives 21, then 11.
  metrics.averageCharWidth = (FontMeasureText(alphabet, -1, emPixels) / 26 + 1) / 2;
  return metrics;
}

int FontMeasureText(const char* text, int count, int emPixels) {
  if (!text || !EnsureFont()) return 0;
  int length = TextLength(text, count);
  // Advances are summed in font units and scaled once, so rounding happens only at the end.
  long units = 0;
  for (int i = 0; i < length; i++) {
    int codepoint = CodepointOf(text[i]);
    if (!codepoint) continue;
    int next = i + 1 < length ? CodepointOf(text[i + 1]) : 0;
    units += AdvanceUnits(codepoint, next);
  }
  return static_cast<int>(std::lround(units * ScaleFor(emPixels)));
}

void FontDrawText(const PixelTarget& target, const RECT& clip, int x, int baselineY,
                  const char* text, int count, int emPixels, uint32_t color) {
  if (!text || !target.pixels || !EnsureFont()) return;
  // Clamping the clip to the target keeps DrawGlyph inside the pixel buffer.
  RECT bounds = clip;
  if (bounds.left < 0) bounds.left = 0;
  if (bounds.top < 0) bounds.top = 0;
  if (bounds.right > target.width) bounds.right = target.width;
  if (bounds.bottom > target.height) bounds.bottom = target.height;
  // An empty clip draws nothing.
  if (bounds.left >= bounds.right || bounds.top >= bounds.bottom) return;
  int length = TextLength(text, count);
  float scale = ScaleFor(emPixels);
  float pen = static_cast<float>(x);
  for (int i = 0; i < length; i++) {
    int codepoint = CodepointOf(text[i]);
    if (!codepoint) continue;
    int whole = static_cast<int>(std::floor(pen));
    // Example: a pen at 10.6 draws at pixel 10 with subpixel int(0.6*4) = 2, a half-pixel shift.
    int subpixel = static_cast<int>((pen - whole) * kSubpixelSteps);
    const GlyphBitmap* glyph = FindGlyph(emPixels, codepoint, subpixel);
    if (glyph && glyph->coverage)
      DrawGlyph(target, bounds, *glyph, whole + glyph->xOffset, baselineY + glyph->yOffset, color);
    int next = i + 1 < length ? CodepointOf(text[i + 1]) : 0;
    // The pen stays a float, so fractional advances accumulate instead of being rounded per glyph.
    pen += AdvanceUnits(codepoint, next) * scale;
  }
}
