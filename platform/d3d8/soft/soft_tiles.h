// Redrawing only what changed: each tile of the back buffer gets a signature of the clears and
// draws that reach it, in order; a tile whose signature is the one its pixels were drawn with
// keeps them. Private to platform/d3d8/soft.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/soft/rasterizer.h"

// A triangle's tiles, [left, right) x [top, bottom); empty when it draws nothing.
struct TileBox {
  int16_t left, top, right, bottom;
};

struct TileRecord {
  int width = 0, height = 0;  // of the back buffer, in pixels
  int columns = 0, rows = 0;
  // This frame's signatures so far, and whether a clear of the whole tile began them: only then do
  // the tile's pixels follow from this frame's commands alone.
  std::vector<uint64_t> signature;
  std::vector<uint8_t> settled;
  // The signatures the tiles' pixels were drawn with; lastValid 0 where they are not known.
  std::vector<uint64_t> last;
  std::vector<uint8_t> lastValid;
  // The frame being drawn: the tiles to draw, rows of tiles with any, and the triangles needed.
  std::vector<uint8_t> redraw;
  std::vector<uint8_t> redrawRow;
  std::vector<TileBox> triangles;
  std::vector<uint8_t> triangleNeeded;
  // Per cover of the frame, its tiles: those whose every pixel the cover makes opaque.
  std::vector<uint8_t> coveredTiles;
  // Changes for presenting: the serial of the flush that last changed each tile, and whether it
  // changed since the last present.
  std::vector<uint32_t> changedAt;
  std::vector<uint8_t> changedSincePresent;
  uint32_t serial = 0;
  bool split = false;  // part of the frame was drawn before its end, so all of it is drawn
  // For the benchmark: tiles redrawn and tiles in frames drawn at a scene's end.
  uint64_t redrawnTiles = 0, frameTiles = 0;
};

// Sizes the record for a back buffer of `width` x `height`; every tile's pixels unknown.
void ResetTiles(TileRecord& tiles, int width, int height);
// Forgets what the tiles in rows [top, bottom) of pixels hold, as after drawing over them.
void ForgetTileRows(TileRecord& tiles, int top, int bottom);
// The tiles whose pixels `state`'s triangle may change.
TileBox TilesOfTriangle(const TileRecord& tiles, const RasterState& state, const RasterVertex* corners);
// Adds a clear of `area` to the signatures; `whole` when it makes a tile's pixels its own.
void SignClear(TileRecord& tiles, const RECT& area, uint64_t hash, bool whole);
// Adds a triangle to the signatures of its tiles, but for those `covered` (null: none) marks.
void SignTriangle(TileRecord& tiles, const TileBox& box, uint64_t hash, const uint8_t* covered);
// After a draw that replaces pixels: the tiles its triangle, or the two triangles that share an
// edge, cover whole start their signatures again with `hash`, settled (see SignClear).
void SettleCoveredTiles(TileRecord& tiles, const RasterState& state, const RasterVertex* corners, int triangles,
                        uint64_t hash, const uint8_t* covered);
// The tiles `marked` (one per tile) start their signatures again with `hash`, settled.
void SettleTiles(TileRecord& tiles, const uint8_t* marked, uint64_t hash);
// Which tiles to draw: those whose signature differs when `compare`, else all; then the triangles
// that reach one of them. Marks the tiles drawn as changed.
void ChooseTiles(TileRecord& tiles, bool compare);
// The frame is drawn: its signatures become those of the pixels.
void EndTileFrame(TileRecord& tiles);
// Marks in `covered` (one per tile) the tiles whose every pixel `cover` holds.
void MarkCoveredTiles(const TileRecord& tiles, const OpaqueCover& cover, uint8_t* covered);

// Hashing what a draw reads.
uint64_t HashWords(uint64_t hash, const void* data, size_t bytes);
uint64_t HashState(const RasterState& state);

// The tiles changed since the last present as rectangles of pixels, at most `max` of them;
// -1 when there are more (show the whole frame). Forgets the changes.
int TakeChangedRects(TileRecord& tiles, int width, int height, RECT* rects, int max);
