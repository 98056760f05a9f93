// The software device's frame: draws held for the opaque picture in front of them, the record of
// the frame's clears and draws, and drawing it on one thread or by bands of rows on every thread.
#include <algorithm>

#include "platform/d3d8/soft/soft_device.h"
#include "platform/d3d8/soft/software_device.h"

namespace {

// Below this many back-buffer pixels a frame is drawn on the calling thread: handing out the
// bands and repeating every triangle's setup in each would cost more than the second core gives.
constexpr size_t kThreadedPixels = 1000000;

// Only the last few draws before a cover gain from waiting; a scene that never ends must not
// gather draws without bound.
constexpr size_t kMostHeldDraws = 64;
constexpr size_t kMostHeldCorners = 1 << 16;

// Nor may a frame's record grow without bound when no scene ends it.
constexpr size_t kMostRecordedCorners = 1 << 20;

// Bands per thread: finer shares even out what a thread kept from its processor leaves over.
constexpr int kBandsPerThread = 2;

int drawThreadsForced = 0;

// Below this many back-buffer pixels signing the tiles costs about what keeping them saves (an
// 800 x 600 frame came out 4% slower), so smaller frames are drawn whole.
constexpr size_t kTileKeepingPixels = kThreadedPixels;
size_t tileKeepingFrom = kTileKeepingPixels;

int ThreadsFor(size_t pixels) {
  if (drawThreadsForced > 0) return drawThreadsForced;
  static const int wanted = DrawThreadsWanted();
  return pixels >= kThreadedPixels ? wanted : 1;
}

}  // namespace

// A draw is held when all it does is replace pixels of a 32-bit target with its shading.
bool SoftDevice::Holdable() const {
  return rasterSkipsUnchangedPixels && context.shadeIntoTarget && FormatBytes(Target()->format) == 4 &&
         !assembled.empty();
}

void SoftDevice::Hold() {
  if (held.size() >= kMostHeldDraws || heldCorners.size() >= kMostHeldCorners) DrawHeld(-1);
  held.push_back(HeldDraw{raster, BoundTexture(), heldCorners.size(), assembled.size()});
  heldCorners.insert(heldCorners.end(), assembled.begin(), assembled.end());
}

// Records the held draws, to skip what cover `coverIndex` (when not -1) will cover.
void SoftDevice::DrawHeld(int coverIndex) {
  for (const HeldDraw& draw : held) {
    RecordDraw(draw.state, draw.texture, heldCorners.data() + draw.firstCorner, draw.cornerCount, coverIndex);
  }
  held.clear();
  heldCorners.clear();
}

void SoftDevice::RecordDraw(const RasterState& state, SoftTexture* texture, const RasterVertex* corners,
                            size_t cornerCount, int coverIndex) {
  if (cornerCount == 0) return;
  if (frameCorners.size() + cornerCount > kMostRecordedCorners) DrawFrame();
  FrameCommand command{};
  command.state = state;
  command.texture = texture;
  command.firstCorner = frameCorners.size();
  command.cornerCount = cornerCount;
  command.cover = coverIndex;
  frame.push_back(command);
  frameCorners.insert(frameCorners.end(), corners, corners + cornerCount);
}

void SoftDevice::RecordClear(const RECT& area, DWORD flags, D3DCOLOR color, uint32_t depthValue) {
  FrameCommand command{};
  command.clear = true;
  command.cover = -1;
  command.area = area;
  command.clearFlags = flags;
  command.color = color;
  command.depthValue = depthValue;
  frame.push_back(command);
}

void SoftDevice::DrawRecorded(bool frameEnd) {
  DrawHeld(-1);
  DrawFrame(frameEnd);
}

// A frame drawn at its end keeps the tiles whose signatures are those of their pixels; a frame
// drawn in parts (a texture locked or released mid-scene, draws outside a scene) draws them all.
void SoftDevice::DrawFrame(bool frameEnd) {
  if (frame.empty()) return;
  if (backBuffer->version != backBufferStamp) ForgetAllTiles();
  // Tiles are the back buffer's; a frame drawn into a texture is drawn whole.
  const bool keepTiles = rasterSkipsUnchangedPixels && !target && backBuffer->PixelCount() >= tileKeepingFrom;
  if (keepTiles) SignFrame();
  else tiles.triangles.clear();
  tiles.split = tiles.split || !frameEnd;
  drawingChangedTiles = frameEnd && !tiles.split && keepTiles;
  ChooseTiles(tiles, drawingChangedTiles);
  if (frameEnd) {
    tiles.frameTiles += tiles.redraw.size();
    for (uint8_t redraw : tiles.redraw) tiles.redrawnTiles += redraw;
  }
  threadsUsed = ThreadsFor(Target()->PixelCount());
  bandsUsed = threadsUsed == 1 ? 1 : threadsUsed * kBandsPerThread;
  while (int(bandContexts.size()) < bandsUsed) bandContexts.push_back(std::make_unique<RasterContext>());
  if (bandsUsed == 1) {
    DrawBand(0, 1);
  } else {
    if (!workers || workers->Threads() != threadsUsed) workers = std::make_unique<DrawWorkers>(threadsUsed);
    auto drawBand = [](void* device, int band) {
      SoftDevice* d = static_cast<SoftDevice*>(device);
      d->DrawBand(band, d->bandsUsed);
    };
    workers->Run(BandJob{drawBand, this, bandsUsed});
  }
  if (frameEnd) EndTileFrame(tiles);
  if (target) target->Changed();
  frame.clear();
  frameCorners.clear();
  coverCount = 0;
}

// The hash SignFrame gives the two triangles of a quad.
uint64_t SoftDevice::QuadHash(const FrameCommand& command) const {
  const uint64_t state = HashState(command.state);
  const RasterVertex* corners = frameCorners.data() + command.firstCorner;
  const uint64_t second = HashWords(state, corners + 3, 3 * sizeof(RasterVertex));
  return HashWords(HashWords(state, corners, 3 * sizeof(RasterVertex)), &second, sizeof second);
}

// The tiles a quad's opaque texels cover whole (null: none), from `cover` when known, else found;
// remembered by the quad's hash, since the pictures of a scene stay where they are. The answer
// lasts until the next call.
const uint8_t* SoftDevice::CoveredTilesOf(uint64_t quadHash, const FrameCommand& command, const OpaqueCover* cover) {
  CoverMemo* memo = &coverMemos[0];
  for (CoverMemo& m : coverMemos) {
    if (m.hash == quadHash && m.tiles.size() == tiles.signature.size()) {
      m.usedAt = tiles.serial;
      return m.covers ? m.tiles.data() : nullptr;
    }
    if (m.usedAt < memo->usedAt) memo = &m;
  }
  memo->hash = quadHash;
  memo->usedAt = tiles.serial;
  memo->tiles.resize(tiles.signature.size());
  if (!cover) {
    RasterBegin(context, command.state);
    const RasterVertex* corners = frameCorners.data() + command.firstCorner;
    if (FindOpaqueCover(context, corners, 2, command.texture->OpaqueTexelsOfTop(), &signCover)) cover = &signCover;
  }
  memo->covers = cover != nullptr;
  if (cover) MarkCoveredTiles(tiles, *cover, memo->tiles.data());
  return memo->covers ? memo->tiles.data() : nullptr;
}

// Adds the frame's commands to the tiles' signatures, and notes every triangle's tiles.
void SoftDevice::SignFrame() {
  tiles.triangles.clear();
  const size_t count = tiles.signature.size();
  // What the pictures that draws were held for cover: the draw after the last held one is the picture.
  tiles.coveredTiles.assign(count * size_t(coverCount), 0);
  for (size_t j = 0; j + 1 < frame.size(); ++j) {
    const int k = frame[j].cover;
    const FrameCommand& next = frame[j + 1];
    if (k < 0 || next.clear || next.cover == k || next.cornerCount != 6) continue;
    const uint8_t* covered = CoveredTilesOf(QuadHash(next), next, &covers[size_t(k)]);
    if (covered) std::copy(covered, covered + count, tiles.coveredTiles.begin() + long(size_t(k) * count));
  }
  // Depth kept from the last frame matters only to draws that test it.
  bool depthTested = false;
  for (const FrameCommand& command : frame) depthTested = depthTested || (!command.clear && command.state.depthTest && depth);
  for (const FrameCommand& command : frame) {
    if (command.clear) {
      const uint64_t hash = HashWords(command.clearFlags, &command.color, sizeof command.color) ^ command.depthValue;
      const bool whole = (command.clearFlags & D3DCLEAR_TARGET) && (!depthTested || (command.clearFlags & D3DCLEAR_ZBUFFER));
      SignClear(tiles, command.area, hash, whole);
      continue;
    }
    const uint64_t stateHash = HashState(command.state);
    const uint8_t* covered = command.cover >= 0 ? tiles.coveredTiles.data() + size_t(command.cover) * count : nullptr;
    const RasterVertex* corners = frameCorners.data() + command.firstCorner;
    const bool replaces = ReplacesPixels(command.state, corners, command.cornerCount);
    uint64_t pairHash = 0;
    TileBox quadBox{0, 0, 0, 0};
    for (size_t i = 0; i + 2 < command.cornerCount; i += 3) {
      const TileBox box = TilesOfTriangle(tiles, command.state, corners + i);
      tiles.triangles.push_back(box);
      quadBox = i == 0 ? box : TileBox{std::min(quadBox.left, box.left), std::min(quadBox.top, box.top),
                                       std::max(quadBox.right, box.right), std::max(quadBox.bottom, box.bottom)};
      const uint64_t hash = HashWords(stateHash, corners + i, 3 * sizeof(RasterVertex));
      // Triangles in pairs, as quads come: what a pair covers whole no longer shows what was there.
      pairHash = i % 6 == 0 ? hash : HashWords(pairHash, &hash, sizeof hash);
      // A quad's tiles take the pair's hash once.
      if (command.cornerCount != 6) SignTriangle(tiles, box, hash, covered);
      if (command.cornerCount == 6 && i == 3) SignTriangle(tiles, quadBox, pairHash, covered);
      const bool last = i + 5 >= command.cornerCount;
      if (replaces && !depthTested && (i % 6 == 3 || last)) {
        const size_t first = i % 6 == 3 ? i - 3 : i;
        SettleCoveredTiles(tiles, command.state, corners + first, int((i - first) / 3) + 1, pairHash, covered);
      }
    }
    // A picture in front: where its opaque texels cover tiles whole, what lies behind them is gone.
    // A quad that covers a whole tile reaches over two columns and two rows of them; one that
    // replaces pixels has settled every tile it covers already.
    const bool coversTiles = quadBox.right - quadBox.left >= 2 && quadBox.bottom - quadBox.top >= 2;
    if (command.texture && command.cornerCount == 6 && !depthTested && coversTiles && !replaces) {
      if (const uint8_t* marked = CoveredTilesOf(pairHash, command, nullptr)) SettleTiles(tiles, marked, pairHash);
    }
  }
}

// Whether a draw sets its pixels whatever was there: no depth test, and either no blend and no
// alpha test, or opaque texels times an opaque diffuse under a blend that keeps them as they are.
bool SoftDevice::ReplacesPixels(const RasterState& s, const RasterVertex* corners, size_t cornerCount) {
  RasterBegin(context, s);
  if (context.depthActive) return false;
  if (context.blendKind == 0 && !s.alphaTest) return true;
  if ((context.blendKind != 0 && context.blendKind != 1) || !context.alphaPass[255] || !context.modulateStage ||
      !s.texture || !s.texture->opaque) {
    return false;
  }
  for (size_t i = 0; i < cornerCount; ++i) {
    if (!(corners[i].a >= 254.5f)) return false;  // rounds to 255 (see PackVertexColor)
  }
  return true;
}

void SoftDevice::ForgetAllTiles() {
  ResetTiles(tiles, int(backBuffer->width), int(backBuffer->height));
  for (CoverMemo& memo : coverMemos) memo = CoverMemo{};
  backBufferStamp = backBuffer->version;
}

namespace {

// Blending runs on 8-bit channels; a 16-bit target keeps only what its format holds of the
// pixels a draw touched, so the next draw, and every capture, sees what real hardware stores.
void KeepTargetFormat(const RasterContext& c, SoftSurface& target) {
  const int width = int(target.width);
  const int left = std::max(c.touchedLeft, 0), right = std::min(c.touchedRight, width);
  const int bottom = std::min(c.touchedBottom, int(target.height));
  for (int y = std::max(c.touchedTop, 0); y < bottom && left < right; ++y) {
    if (!OwnsRow(c, y)) continue;
    QuantiseToFormat(target.format, target.Pixels() + size_t(y) * size_t(width) + size_t(left), right - left);
  }
}

}  // namespace

namespace {

// A clear on the rows of the context's band, in the tiles it draws.
void DrawClear(const RasterContext& c, const SoftDevice::FrameCommand& command, SoftSurface& target, uint32_t* depth,
               size_t depthPitch) {
  const RECT& a = command.area;
  const size_t width = target.width;
  for (LONG y = FirstOwnedRow(c, int(a.top)); y < a.bottom; ++y) {
    if (!OwnsRow(c, int(y)) || !RowRedrawn(c, int(y))) continue;
    const size_t row = size_t(y) * width;
    const uint8_t* tiles = c.redrawTiles ? c.redrawTiles + size_t(y / kBandRows) * size_t(c.tileColumns) : nullptr;
    for (LONG left = a.left; left < a.right;) {
      LONG right = a.right;
      if (tiles) {
        // The run of tiles to draw from `left`, or the run to keep.
        const bool drawn = tiles[left / kTileWidth];
        right = left;
        while (right < a.right && bool(tiles[right / kTileWidth]) == drawn) right = (right / kTileWidth + 1) * kTileWidth;
        right = std::min(right, a.right);
        if (!drawn) {
          left = right;
          continue;
        }
      }
      uint32_t* pixels = target.Pixels() + row;
      if (command.clearFlags & D3DCLEAR_TARGET) std::fill(pixels + left, pixels + right, command.color);
      if (command.clearFlags & D3DCLEAR_ZBUFFER) {
        uint32_t* depthRow = depth + size_t(y) * depthPitch;
        std::fill(depthRow + left, depthRow + right, command.depthValue);
      }
      left = right;
    }
  }
}

}  // namespace

// Every command of the frame on the rows of band `band` of `bandCount`, in the tiles to draw.
void SoftDevice::DrawBand(int band, int bandCount) {
  RasterContext& c = *bandContexts[size_t(band)];
  c.bandIndex = band;
  c.bandCount = bandCount;
  c.redrawTiles = drawingChangedTiles ? tiles.redraw.data() : nullptr;
  c.redrawTileRows = drawingChangedTiles ? tiles.redrawRow.data() : nullptr;
  c.tileColumns = tiles.columns;
  SoftSurface& surface = *Target();
  const bool sixteenBit = FormatBytes(surface.format) == 2;
  size_t triangle = 0;
  for (const FrameCommand& command : frame) {
    if (command.clear) {
      DrawClear(c, command, surface, depth.get(), backBuffer->width);
      continue;
    }
    RasterBegin(c, command.state);
    c.cover = command.cover >= 0 ? &covers[size_t(command.cover)] : nullptr;
    const RasterVertex* corners = frameCorners.data() + command.firstCorner;
    for (size_t i = 0; i + 2 < command.cornerCount; i += 3, ++triangle) {
      if (drawingChangedTiles && !tiles.triangleNeeded[triangle]) continue;
      RasterTriangle(c, corners[i], corners[i + 1], corners[i + 2]);
    }
    if (sixteenBit) KeepTargetFormat(c, surface);
  }
}

void DrawPending(SoftDevice* device) {
  if (device) device->DrawRecorded(false);
}

void SoftwareDeviceSkipUnchangedPixels(bool skip) { rasterSkipsUnchangedPixels = skip; }

void SoftwareDeviceKeepTilesAtEverySize(bool everySize) {
  tileKeepingFrom = everySize ? 0 : kTileKeepingPixels;
}

void SoftwareDeviceSetDrawThreads(int threads) { drawThreadsForced = std::max(0, threads); }

int SoftwareDeviceDrawThreads(IDirect3DDevice8* device) { return static_cast<SoftDevice*>(device)->threadsUsed; }
