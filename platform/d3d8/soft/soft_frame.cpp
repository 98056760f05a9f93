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

int ThreadsFor(size_t pixels) {
  if (drawThreadsForced > 0) return drawThreadsForced;
  static const int wanted = DrawThreadsWanted();
  return pixels >= kThreadedPixels ? wanted : 1;
}

}  // namespace

// A draw is held when all it does is replace pixels of a 32-bit target with its shading.
bool SoftDevice::Holdable() const {
  return rasterSkipsUnchangedPixels && context.shadeIntoTarget && FormatBytes(backBuffer->format) == 4 &&
         !assembled.empty();
}

void SoftDevice::Hold() {
  if (held.size() >= kMostHeldDraws || heldCorners.size() >= kMostHeldCorners) DrawHeld(-1);
  held.push_back(HeldDraw{raster, heldCorners.size(), assembled.size()});
  heldCorners.insert(heldCorners.end(), assembled.begin(), assembled.end());
}

// Records the held draws, to skip what cover `coverIndex` (when not -1) will cover.
void SoftDevice::DrawHeld(int coverIndex) {
  for (const HeldDraw& draw : held) {
    RecordDraw(draw.state, heldCorners.data() + draw.firstCorner, draw.cornerCount, coverIndex);
  }
  held.clear();
  heldCorners.clear();
}

void SoftDevice::RecordDraw(const RasterState& state, const RasterVertex* corners, size_t cornerCount,
                            int coverIndex) {
  if (cornerCount == 0) return;
  if (frameCorners.size() + cornerCount > kMostRecordedCorners) DrawFrame();
  FrameCommand command{};
  command.state = state;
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

void SoftDevice::DrawRecorded() {
  DrawHeld(-1);
  DrawFrame();
}

void SoftDevice::DrawFrame() {
  if (frame.empty()) return;
  threadsUsed = ThreadsFor(backBuffer->PixelCount());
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
  frame.clear();
  frameCorners.clear();
  coverCount = 0;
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

// Every command of the frame on the rows of band `band` of `bandCount`.
void SoftDevice::DrawBand(int band, int bandCount) {
  RasterContext& c = *bandContexts[size_t(band)];
  c.bandIndex = band;
  c.bandCount = bandCount;
  const bool sixteenBit = FormatBytes(backBuffer->format) == 2;
  const size_t width = backBuffer->width;
  for (const FrameCommand& command : frame) {
    if (command.clear) {
      const RECT& a = command.area;
      for (LONG y = FirstOwnedRow(c, int(a.top)); y < a.bottom; ++y) {
        if (!OwnsRow(c, int(y))) continue;
        const size_t row = size_t(y) * width;
        uint32_t* pixels = backBuffer->Pixels() + row;
        if (command.clearFlags & D3DCLEAR_TARGET) std::fill(pixels + a.left, pixels + a.right, command.color);
        if (command.clearFlags & D3DCLEAR_ZBUFFER) {
          std::fill(depth.get() + row + a.left, depth.get() + row + a.right, command.depthValue);
        }
      }
      continue;
    }
    RasterBegin(c, command.state);
    c.cover = command.cover >= 0 ? &covers[size_t(command.cover)] : nullptr;
    const RasterVertex* corners = frameCorners.data() + command.firstCorner;
    for (size_t i = 0; i + 2 < command.cornerCount; i += 3) RasterTriangle(c, corners[i], corners[i + 1], corners[i + 2]);
    if (sixteenBit) KeepTargetFormat(c, *backBuffer);
  }
}

void DrawPending(SoftDevice* device) {
  if (device) device->DrawRecorded();
}

void SoftwareDeviceSkipUnchangedPixels(bool skip) { rasterSkipsUnchangedPixels = skip; }

void SoftwareDeviceSetDrawThreads(int threads) { drawThreadsForced = std::max(0, threads); }

int SoftwareDeviceDrawThreads(IDirect3DDevice8* device) { return static_cast<SoftDevice*>(device)->threadsUsed; }
