// Signatures of the tiles of a frame, and the choice of the tiles to draw again.
#include "platform/d3d8/soft/soft_tiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d8/soft/raster_internal.h"

namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// Spreads every input bit over the whole result, so two signatures that differ in one folded value
// differ in many bits.
uint64_t Mix(uint64_t x) {
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Folds one value into a running hash; the order counts, so the same draws made in another order
// sign a tile differently.
uint64_t Add(uint64_t hash, uint64_t value) { return Mix(hash ^ (value * kMultiplier)); }

// A float is folded by its bits, so values that compare equal but differ in bits, such as 0 and
// -0, sign differently.
uint64_t AddFloat(uint64_t hash, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return Add(hash, bits);
}

int TileIndex(const TileRecord& tiles, int column, int row) { return row * tiles.columns + column; }

}  // namespace

// Tile counts round up, so a partial tile at the right or bottom edge counts: with tiles 32 wide,
// a width of 100 gives 4 columns, the last one 4 pixels wide. Nothing is valid from a previous
// frame, so the next ChooseTiles keeps no tile.
void ResetTiles(TileRecord& tiles, int width, int height) {
  tiles.width = width;
  tiles.height = height;
  tiles.columns = (width + kTileWidth - 1) / kTileWidth;
  tiles.rows = (height + kBandRows - 1) / kBandRows;
  const size_t count = size_t(tiles.columns) * size_t(tiles.rows);
  tiles.signature.assign(count, 0);
  tiles.settled.assign(count, 0);
  tiles.last.assign(count, 0);
  tiles.lastValid.assign(count, 0);
  tiles.redraw.assign(count, 1);
  tiles.redrawRow.assign(size_t(tiles.rows), 1);
  // A fresh serial is newer than any shared frame's, so KeepSharedFrameWhole copies every tile
  // into the next shared frame.
  tiles.changedAt.assign(count, ++tiles.serial);
  tiles.changedSincePresent.assign(count, 1);
  tiles.split = false;
}

// Whole bands touching rows top to bottom: top rounds down and bottom rounds up, so with bands of
// 16 rows, 40 to 50 forgets bands 2 and 3. Clearing lastValid keeps them from being kept in the
// next ChooseTiles.
void ForgetTileRows(TileRecord& tiles, int top, int bottom) {
  const int first = std::max(top, 0) / kBandRows;
  const int end = std::min((bottom + kBandRows - 1) / kBandRows, tiles.rows);
  const uint32_t serial = ++tiles.serial;
  for (int i = first * tiles.columns; i < end * tiles.columns; ++i) {
    tiles.lastValid[size_t(i)] = 0;
    tiles.changedAt[size_t(i)] = serial;
    tiles.changedSincePresent[size_t(i)] = 1;
  }
}

// The box starts as the viewport clipped to the target and to the tile record, and shrinks to the
// projected corners only when that projection can be trusted.
TileBox TilesOfTriangle(const TileRecord& tiles, const RasterState& s, const RasterVertex* corners) {
  int left = std::max(s.viewportX, 0), right = std::min({s.viewportX + s.viewportWidth, s.target.width, tiles.width});
  int top = std::max(s.viewportY, 0), bottom = std::min({s.viewportY + s.viewportHeight, s.target.height, tiles.height});
  bool behind = false;
  if (!s.pretransformed) {
    const int codes[3] = {raster::Outcode(corners[0]), raster::Outcode(corners[1]), raster::Outcode(corners[2])};
    if (codes[0] & codes[1] & codes[2]) return TileBox{0, 0, 0, 0};  // wholly outside: draws nothing
    for (int i = 0; i < 3; ++i) behind = behind || !(corners[i].w > 0.0f);
  }
  // With every corner in front of the eye, what clipping leaves lies within the corners' hull.
  if (!behind) {
    // A corner with w not above zero, NaN included, would project to a wrong place, so then the
    // viewport box stands.
    float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (int i = 0; i < 3; ++i) {
      const raster::ScreenVertex p = raster::Project(s, corners[i]);
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    if (std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)) {
      // The hull is widened by one pixel on the left and top and two on the right and bottom, and
      // clamped to a million before the conversion to int so that huge projections stay within int
      // range.
      left = std::max(left, int(std::max(std::floor(x0), -1.0e6f)) - 1);
      right = std::min(right, int(std::min(std::ceil(x1), 1.0e6f)) + 2);
      top = std::max(top, int(std::max(std::floor(y0), -1.0e6f)) - 1);
      bottom = std::min(bottom, int(std::min(std::ceil(y1), 1.0e6f)) + 2);
    }
  }
  // Pixel bounds to tile bounds, the right and bottom ends exclusive: with tiles 32 wide, pixels
  // 40 to 70 give columns 1 and 2.
  if (left >= right || top >= bottom) return TileBox{0, 0, 0, 0};
  return TileBox{int16_t(left / kTileWidth), int16_t(top / kBandRows), int16_t((right + kTileWidth - 1) / kTileWidth),
                 int16_t((bottom + kBandRows - 1) / kBandRows)};
}

// A tile the clear holds whole, when whole is set, is signed by the clear alone and settled, so
// what was drawn there before stops counting; a tile it only touches folds in the hash and the
// rectangle, so clears of other rectangles sign differently.
void SignClear(TileRecord& tiles, const RECT& area, uint64_t hash, bool whole) {
  for (int row = int(area.top) / kBandRows; row * kBandRows < int(area.bottom) && row < tiles.rows; ++row) {
    // The last band can be shorter than kBandRows, hence the bound at tiles.height.
    const bool rowsWhole = row * kBandRows >= area.top && std::min((row + 1) * kBandRows, tiles.height) <= area.bottom;
    for (int column = int(area.left) / kTileWidth; column * kTileWidth < int(area.right) && column < tiles.columns;
         ++column) {
      const size_t i = size_t(TileIndex(tiles, column, row));
      const bool tileWhole = whole && rowsWhole && column * kTileWidth >= area.left &&
                             std::min((column + 1) * kTileWidth, tiles.width) <= area.right;
      if (tileWhole) {
        tiles.signature[i] = Add(0, hash);
        tiles.settled[i] = 1;
      } else {
        tiles.signature[i] = Add(tiles.signature[i], hash ^ Add(uint64_t(area.left) << 32 | uint32_t(area.right),
                                                                uint64_t(area.top) << 32 | uint32_t(area.bottom)));
      }
    }
  }
}

// Folds the draw into every tile of its box, except the tiles marked as covered.
void SignTriangle(TileRecord& tiles, const TileBox& box, uint64_t hash, const uint8_t* covered) {
  for (int row = box.top; row < box.bottom; ++row) {
    for (int column = box.left; column < box.right; ++column) {
      const size_t i = size_t(TileIndex(tiles, column, row));
      if (covered && covered[i]) continue;
      tiles.signature[i] = Add(tiles.signature[i], hash);
    }
  }
}

namespace {

// The corners of one triangle, or of two that share an edge, as a convex polygon on the screen
// where the rasterizer puts them, turning one way; false when they are not, or clipping may cut them.
int ConvexOutline(const RasterState& s, const RasterVertex* corners, int triangles, float* x, float* y) {
  // Corners are snapped to the rasterizer's subpixel grid, so the equality tests below match
  // corners where they are drawn.
  float px[6], py[6];
  for (int i = 0; i < 3 * triangles; ++i) {
    // A corner outside the clip volume or behind the eye may be cut by clipping: no outline.
    if (!s.pretransformed && (raster::Outcode(corners[i]) != 0 || !(corners[i].w > 0.0f))) return 0;
    const raster::ScreenVertex p = raster::Project(s, corners[i]);
    px[i] = float(raster::SubPixels(p.x)) / raster::kSubPixel;
    py[i] = float(raster::SubPixels(p.y)) / raster::kSubPixel;
  }
  int count = 3;
  for (int i = 0; i < 3; ++i) x[i] = px[i], y[i] = py[i];
  if (triangles == 2) {
    // The second triangle's corner that is not on the first, put between the shared two.
    int shared = 0, outside = -1;
    // Counts the second triangle's corners that equal some corner of the first; exactly two must,
    // and the third is the one outside.
    for (int j = 3; j < 6; ++j) {
      bool on = false;
      for (int i = 0; i < 3; ++i) on = on || (px[i] == px[j] && py[i] == py[j]);
      shared += on;
      if (!on) outside = j;
    }
    if (shared != 2 || outside < 0) return 0;
    // Between corners k and k + 1 of the first: the edge the two share.
    int k = 0;
    auto onSecond = [&](int i) {
      for (int j = 3; j < 6; ++j) {
        if (px[i] == px[j] && py[i] == py[j]) return true;
      }
      return false;
    };
    while (k < 3 && !(onSecond(k) && onSecond((k + 1) % 3))) ++k;
    if (k == 3) return 0;
    // Makes room after corner k for the outside corner: with k = 0, a b c becomes a o b c.
    for (int i = 2; i > k; --i) x[i + 1] = x[i], y[i + 1] = y[i];
    x[k + 1] = px[outside];
    y[k + 1] = py[outside];
    count = 4;
  }
  // Convex and turning one way only if the cross product of every three corners in a row is
  // nonzero and of one sign; collinear corners give zero and refuse the outline.
  float turn = 0.0f;
  for (int i = 0; i < count; ++i) {
    const int j = (i + 1) % count, l = (i + 2) % count;
    const float cross = (x[j] - x[i]) * (y[l] - y[j]) - (y[j] - y[i]) * (x[l] - x[j]);
    if (cross == 0.0f || (turn != 0.0f && (cross > 0.0f) != (turn > 0.0f))) return 0;
    turn = cross;
  }
  return count;
}

// The columns [*left, *right] inside the outline by more than `margin` pixels on every row from
// `top` to `bottom`: each edge bounds x on one side, tightest at one end of the rows.
void InsideColumns(const float* x, const float* y, int count, float top, float bottom, float margin, float* left,
                   float* right) {
  // The winding comes from the first three corners, and edges are flipped below so that inside
  // lies on the same side of each edge whichever way the outline turns.
  const float turn = (x[1] - x[0]) * (y[2] - y[1]) - (y[1] - y[0]) * (x[2] - x[1]);
  *left = -INFINITY;
  *right = INFINITY;
  for (int i = 0; i < count; ++i) {
    const int j = (i + 1) % count;
    float ex = x[j] - x[i], ey = y[j] - y[i];
    if (turn < 0.0f) ex = -ex, ey = -ey;
    // Inside: ex * (py - y[i]) - ey * (px - x[i]) > margin * length.
    const float need = margin * std::sqrt(ex * ex + ey * ey);
    for (float py : {top, bottom}) {
      const float rest = ex * (py - y[i]) - need;  // inside: ey * (px - x[i]) < rest
      // An edge going down bounds x from the right, one going up from the left; a level edge with
      // the rows not inside it makes the range empty.
      if (ey > 0.0f) {
        *right = std::min(*right, x[i] + rest / ey);
      } else if (ey < 0.0f) {
        *left = std::max(*left, x[i] + rest / ey);
      } else if (rest <= 0.0f) {
        *right = -INFINITY;
      }
    }
  }
}

}  // namespace

// A tile inside the outline by more than the margin on all its pixels, and inside the viewport, is
// signed by this draw alone and settled, so what was drawn there before stops counting.
void SettleCoveredTiles(TileRecord& tiles, const RasterState& s, const RasterVertex* corners, int triangles,
                        uint64_t hash, const uint8_t* covered) {
  float x[4], y[4];
  const int count = ConvexOutline(s, corners, triangles, x, y);
  if (count == 0) return;
  TileBox box = TilesOfTriangle(tiles, s, corners);
  // Two triangles: the box is the union of the two boxes.
  if (triangles == 2) {
    const TileBox second = TilesOfTriangle(tiles, s, corners + 3);
    box = TileBox{std::min(box.left, second.left), std::min(box.top, second.top), std::max(box.right, second.right),
                  std::max(box.bottom, second.bottom)};
  }
  // Pixel centres nearer an edge than this may fall either way.
  constexpr float kMargin = 0.5f;
  for (int row = box.top; row < box.bottom; ++row) {
    // Top and bottom are the band's first and last pixel rows, both inclusive; a band crossing a
    // viewport edge is skipped.
    const int top = row * kBandRows, bottom = std::min(top + kBandRows, tiles.height) - 1;
    if (top < s.viewportY || bottom >= s.viewportY + s.viewportHeight) continue;
    float inLeft, inRight;
    InsideColumns(x, y, count, float(top), float(bottom), kMargin, &inLeft, &inRight);
    for (int column = box.left; column < box.right; ++column) {
      const int left = column * kTileWidth, right = std::min(left + kTileWidth, tiles.width) - 1;
      if (left < s.viewportX || right >= s.viewportX + s.viewportWidth) continue;
      // Written negated, so a NaN bound skips the tile instead of settling it.
      if (!(float(left) > inLeft && float(right) < inRight)) continue;
      const size_t i = size_t(TileIndex(tiles, column, row));
      // Under a cover the draw's pixels are all covered again: they leave no trace.
      tiles.signature[i] = covered && covered[i] ? Add(0, 1) : Add(0, hash);
      tiles.settled[i] = 1;
    }
  }
}

// Each marked tile is signed by the hash alone and settled, as a whole-tile clear is.
void SettleTiles(TileRecord& tiles, const uint8_t* marked, uint64_t hash) {
  for (size_t i = 0; i < tiles.signature.size(); ++i) {
    if (!marked[i]) continue;
    tiles.signature[i] = Add(0, hash);
    tiles.settled[i] = 1;
  }
}

// Must come after the frame's signing and before EndTileFrame, which moves this frame's signatures
// to last.
void ChooseTiles(TileRecord& tiles, bool compare) {
  const uint32_t serial = ++tiles.serial;
  std::fill(tiles.redrawRow.begin(), tiles.redrawRow.end(), 0);
  for (int row = 0; row < tiles.rows; ++row) {
    for (int column = 0; column < tiles.columns; ++column) {
      const size_t i = size_t(TileIndex(tiles, column, row));
      // Only a tile settled in both frames is compared: an unsettled tile's signature holds only
      // this frame's draws, not what lay under them.
      const bool keep = compare && tiles.settled[i] && tiles.lastValid[i] && tiles.last[i] == tiles.signature[i];
      tiles.redraw[i] = !keep;
      if (keep) continue;
      tiles.redrawRow[size_t(row)] = 1;
      tiles.changedAt[i] = serial;
      tiles.changedSincePresent[i] = 1;
    }
  }
  // Each recorded triangle is needed if its box reaches any tile to redraw; rows with no tile to
  // redraw are passed over by redrawRow.
  tiles.triangleNeeded.resize(tiles.triangles.size());
  for (size_t t = 0; t < tiles.triangles.size(); ++t) {
    const TileBox& box = tiles.triangles[t];
    bool needed = false;
    for (int row = box.top; row < box.bottom && !needed; ++row) {
      if (!tiles.redrawRow[size_t(row)]) continue;
      for (int column = box.left; column < box.right && !needed; ++column) {
        needed = tiles.redraw[size_t(TileIndex(tiles, column, row))] != 0;
      }
    }
    tiles.triangleNeeded[t] = needed;
  }
}

// Swaps instead of copying: this frame's signatures become last, and the old buffers are zeroed
// for the next frame.
void EndTileFrame(TileRecord& tiles) {
  tiles.last.swap(tiles.signature);
  tiles.lastValid.swap(tiles.settled);
  std::fill(tiles.signature.begin(), tiles.signature.end(), 0);
  std::fill(tiles.settled.begin(), tiles.settled.end(), 0);
  tiles.split = false;
}

// A tile counts as covered only if each of its pixel rows has a span holding all its columns; only
// bands lying wholly within the cover's rows are looked at.
void MarkCoveredTiles(const TileRecord& tiles, const OpaqueCover& cover, uint8_t* covered) {
  std::fill(covered, covered + tiles.signature.size(), 0);
  std::vector<int> rowsCovered(size_t(tiles.columns));
  for (int row = (cover.top + kBandRows - 1) / kBandRows;
       row < tiles.rows && std::min((row + 1) * kBandRows, tiles.height) <= cover.bottom; ++row) {
    std::fill(rowsCovered.begin(), rowsCovered.end(), 0);
    const int top = row * kBandRows, bottom = std::min(top + kBandRows, tiles.height);
    for (int y = top; y < bottom; ++y) {
      // The spans of row y are the pairs from rowFirst[y - top] up to rowFirst of the next row,
      // each a start and an end.
      const int* spans = cover.spans.data() + cover.rowFirst[size_t(y - cover.top)];
      const int* end = cover.spans.data() + cover.rowFirst[size_t(y - cover.top) + 1];
      // The columns a span holds whole.
      for (const int* span = spans; span < end; span += 2) {
        // From the first tile starting at or after the span's start, while the tile's end is
        // within the span's end: with tiles 32 wide, a span 10 to 100 holds columns 1 and 2, and
        // column 3, ending at 128, stops the loop.
        for (int column = (span[0] + kTileWidth - 1) / kTileWidth;
             column < tiles.columns && std::min((column + 1) * kTileWidth, tiles.width) <= span[1]; ++column) {
          ++rowsCovered[size_t(column)];
        }
      }
    }
    for (int column = 0; column < tiles.columns; ++column) {
      // Covered when the count of rows holding the column equals the band's height.
      covered[size_t(TileIndex(tiles, column, row))] = rowsCovered[size_t(column)] == bottom - top;
    }
  }
}

// Eight bytes at a time, read through memcpy so the data need not be aligned; the last bytes one
// at a time.
uint64_t HashWords(uint64_t hash, const void* data, size_t bytes) {
  const uint8_t* at = static_cast<const uint8_t*>(data);
  for (; bytes >= 8; bytes -= 8, at += 8) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    hash = Add(hash, word);
  }
  for (; bytes > 0; --bytes, ++at) hash = Add(hash, *at);
  return hash;
}

// Hashes the target's size and kind, the listed integer states, the depth range and mip bias, and
// for a texture its level count, alphaOr and each level's stamp and size instead of its texels.
uint64_t HashState(const RasterState& s) {
  const RasterTarget& t = s.target;
  // Width and height packed into one 64-bit value.
  uint64_t h = Add(0, uint64_t(uint32_t(t.width)) << 32 | uint32_t(t.height));
  h = Add(h, uint64_t(t.hasAlpha) | uint64_t(t.depth != nullptr) << 1 | uint64_t(t.depthMax) << 2);
  const int64_t ints[] = {s.viewportX, s.viewportY, s.viewportWidth, s.viewportHeight, s.pretransformed,
                          s.cullMode, s.flatShading, s.depthTest, s.depthFunc, s.depthWrite, s.alphaTest,
                          s.alphaFunc, s.alphaRef, s.blend, s.srcBlend, s.destBlend, s.blendOp, s.colorOp,
                          s.colorArg1, s.colorArg2, s.alphaOp, s.alphaArg1, s.alphaArg2, s.textureFactor,
                          s.magFilter, s.minFilter, s.mipFilter, s.addressU, s.addressV, s.maxMipLevel};
  for (int64_t value : ints) h = Add(h, uint64_t(value));
  h = AddFloat(AddFloat(AddFloat(h, s.minZ), s.maxZ), s.mipLodBias);
  if (s.texture) {
    // The levels' stamps are never given twice, so they name the texels as they are now.
    h = Add(Add(h, uint64_t(s.texture->levelCount)), s.texture->alphaOr);
    for (int i = 0; i < s.texture->levelCount; ++i) {
      const RasterTextureLevel& level = s.texture->levels[i];
      h = Add(Add(h, level.stamp), uint64_t(uint32_t(level.width)) << 32 | uint32_t(level.height));
    }
  }
  return h;
}

// Each band's runs of changed tiles become rectangles; a run lying exactly under a rectangle that
// ends at this band's top makes it taller. Columns 2 to 4 changed in bands 0 and 1 give one
// rectangle three tiles wide and two bands tall. Returns -1 when more than max would be needed.
int TakeChangedRects(TileRecord& tiles, int width, int height, RECT* rects, int max) {
  int count = 0;
  bool tooMany = false;
  for (int row = 0; row < tiles.rows; ++row) {
    const LONG top = row * kBandRows, bottom = std::min((row + 1) * kBandRows, height);
    for (int column = 0; column < tiles.columns;) {
      if (!tiles.changedSincePresent[size_t(TileIndex(tiles, column, row))]) {
        ++column;
        continue;
      }
      int end = column;
      while (end < tiles.columns && tiles.changedSincePresent[size_t(TileIndex(tiles, end, row))]) ++end;
      // The right end is held to the frame's width, so the last tile of a row does not reach past
      // it.
      const LONG left = column * kTileWidth, right = std::min(end * kTileWidth, width);
      // A run under the same run of the row above makes that rectangle taller.
      RECT* above = nullptr;
      for (int k = 0; k < count && !above; ++k) {
        if (rects[k].bottom == top && rects[k].left == left && rects[k].right == right) above = &rects[k];
      }
      if (above) {
        above->bottom = bottom;
      } else if (count < max) {
        rects[count++] = RECT{left, top, right, bottom};
      } else {
        tooMany = true;
      }
      column = end;
    }
  }
  // Cleared even on -1, when the whole frame is shown.
  std::fill(tiles.changedSincePresent.begin(), tiles.changedSincePresent.end(), 0);
  return tooMany ? -1 : count;
}
