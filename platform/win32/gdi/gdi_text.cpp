// DrawTextA over the TrueType renderer: the DC's font, text colour and background mode.
#include <cstring>

#include "platform/win32/dialogs/dialog.h"
#include "platform/win32/gdi/font_render.h"
#include "platform/win32/win32_internal.h"

namespace {

// One output line, as a slice of the caller's text: the byte offset where it starts, its byte
// length, and its pixel width at the em size used for splitting. The width drives horizontal
// alignment and the DT_CALCRECT result.
struct TextLine {
  int start;
  int length;
  int width;
};

// SplitLines stops after this many lines, so text beyond the 64th line is neither drawn nor
// counted in the returned height.
constexpr int kMaxLines = 64;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Ends a line at a newline or, when wrapping, at the last space that keeps it inside maxWidth
// (a single word wider than that is kept whole, as DrawTextA does).
int LineEnd(const char* text, int start, int end, bool wrap, int maxWidth, int em) {
  int stop = start;
  while (stop < end && text[stop] != '\n') stop++;
  // The line ends at the newline or the end of the text when wrapping is off, or when the whole
  // segment already fits in maxWidth.
  if (!wrap || FontMeasureText(text + start, stop - start, em) <= maxWidth) return stop;
  int lastFit = -1;
  // Keeps the rightmost space whose prefix still fits. For example, in "ab cd ef", if "ab cd" fits
  // but "ab cd ef" does not, the line breaks at the space before "ef".
  for (int i = start; i < stop; i++)
    if (IsSpace(text[i]) && FontMeasureText(text + start, i - start, em) <= maxWidth) lastFit = i;
  // A space at `start` itself is not accepted as a break, because that would give an empty line.
  if (lastFit > start) return lastFit;
  // No usable space was found, so the line ends at the first space, or at the newline. An overlong
  // first word then overflows instead of being cut.
  int wordEnd = start;
  while (wordEnd < stop && !IsSpace(text[wordEnd])) wordEnd++;
  return wordEnd;
}

int SplitLines(const char* text, int length, UINT format, int maxWidth, int em, TextLine* lines) {
  // DT_SINGLELINE treats the entire text as one line, embedded newlines included, and it ignores
  // DT_WORDBREAK.
  if (format & DT_SINGLELINE) {
    lines[0] = {0, length, FontMeasureText(text, length, em)};
    return 1;
  }
  int count = 0;
  int position = 0;
  bool wrap = (format & DT_WORDBREAK) != 0;
  while (count < kMaxLines) {
    int end = LineEnd(text, position, length, wrap, maxWidth, em);
    // Even empty text yields one zero-length line here, so the caller's height is always at least
    // one line.
    lines[count++] = {position, end - position, FontMeasureText(text + position, end - position, em)};
    if (end >= length) break;
    // Steps past the separator, which is either the newline or the space where the wrap broke.
    // When the break came from wrapping, further spaces are skipped too. After a newline they are
    // kept, so indentation survives.
    position = end + 1;
    while (wrap && text[end] != '\n' && position < length && IsSpace(text[position])) position++;
  }
  return count;
}

// An empty overlap is clamped to zero width or height at the overlap's left or top edge, so later
// code never sees a negative extent.
RECT Intersect(RECT a, RECT b) {
  RECT r = {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
            a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

int LineX(const RECT& rect, int width, UINT format) {
  // Centering splits the spare width evenly. A 100-pixel line in a rect spanning 0..300 starts at
  // x = 100. A line wider than the rect gets a negative share and spills out on both sides.
  if (format & DT_CENTER) return rect.left + (rect.right - rect.left - width) / 2;
  if (format & DT_RIGHT) return rect.right - width;
  return rect.left;
}

int FirstLineY(const RECT& rect, int totalHeight, UINT format) {
  // Vertical placement applies only to single-line text; multi-line text always starts at the
  // rect's top.
  if (!(format & DT_SINGLELINE)) return rect.top;
  if (format & DT_VCENTER) return rect.top + (rect.bottom - rect.top - totalHeight) / 2;
  if (format & DT_BOTTOM) return rect.bottom - totalHeight;
  return rect.top;
}

void DrawLines(HDC dc, Win32Dc* state, const char* text, const TextLine* lines, int count,
               const RECT& rect, UINT format, int em) {
  Win32DrawTarget target;
  // Without a pixel buffer nothing is drawn, yet DrawTextA still returns the computed height.
  if (!Win32GetDrawTarget(dc, &target) || !target.pixels) return;
  FontMetrics metrics = FontGetMetrics(em);
  // The rect is in DC logical coordinates. Shifting it by the target origin puts the clip into the
  // same buffer coordinates as target.clip.
  RECT logicalClip = {rect.left + target.origin.x, rect.top + target.origin.y,
                      rect.right + target.origin.x, rect.bottom + target.origin.y};
  // With DT_NOCLIP, text may run outside the rect but stays inside the target's own clip.
  RECT clip = (format & DT_NOCLIP) ? target.clip : Intersect(target.clip, logicalClip);
  PixelTarget pixels = {target.pixels, target.width, target.height, target.width};
  uint32_t color = Win32PixelFromColor(state->textColor);
  int y = FirstLineY(rect, count * metrics.height, format);
  for (int i = 0; i < count; i++, y += metrics.height) {
    int x = LineX(rect, lines[i].width, format);
    // In OPAQUE mode, only each line's own width times the line height is filled, not the whole
    // rect. Coordinates stay logical here because the fill goes through the DC.
    if (state->bkMode == OPAQUE)
      Win32FillDcRect(dc, {x, y, x + lines[i].width, y + metrics.height},
                      Win32PixelFromColor(state->bkColor));
    // FontDrawText takes a baseline, so the line's top is moved down by the font ascent.
    FontDrawText(pixels, clip, x + target.origin.x, y + metrics.ascent + target.origin.y,
                 text + lines[i].start, lines[i].length, em, color);
  }
  Win32MarkDcDrawn(dc);
}

}  // namespace

// Turns a font object's height into an em size in pixels. A negative height is the em size itself.
// Zero, or a handle that is not a font, gives the dialog em size. A positive height is a cell
// height scaled by the dialog font's em-to-cell ratio: with em E, cell C and height h, the result
// is h*E/C.
int Win32FontEmPixels(HGDIOBJ font) {
  Win32GdiObject* object = Win32FindGdiObject(font);
  int height = object && object->kind == Win32GdiKind::Font ? object->fontHeight : 0;
  if (height < 0) return -height;
  if (height == 0) return kDialogFontEmPixels;
  int cell = FontGetMetrics(kDialogFontEmPixels).height;
  // A non-positive cell height would divide by zero, so the height is used unchanged.
  if (cell <= 0) return height;
  int em = height * kDialogFontEmPixels / cell;
  // Integer division can round a small height down to 0, so the em size is clamped to 1.
  return em > 0 ? em : 1;
}

int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  Win32Dc* state = Win32FindDc(dc);
  if (!state || !text || !rect) return 0;
  // A negative count means the text ends at its NUL terminator.
  int length = count < 0 ? static_cast<int>(std::strlen(text)) : count;
  int em = Win32FontEmPixels(state->font);
  TextLine lines[kMaxLines];
  // The wrap width is the rect's current width. With DT_CALCRECT, that is the width the caller
  // proposes.
  int lineCount = SplitLines(text, length, format, rect->right - rect->left, em, lines);
  int height = lineCount * FontGetMetrics(em).height;
  // Only right and bottom are rewritten, to fit the widest line and the line stack; left and top
  // stay, and nothing is drawn.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (int i = 0; i < lineCount; i++) widest = lines[i].width > widest ? lines[i].width : widest;
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  DrawLines(dc, state, text, lines, lineCount, *rect, format, em);
  return height;
}
