// A back buffer larger than a device draws: the largest it can, scaled up to the screen when the
// frame is shown, rather than the asked-for size between black bars.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/d3d8/device_core.h"

namespace {

// Sizes said on stderr, so that a device reset or a second device does not say them again.
constexpr int kMaxToldSizes = 8;
struct ToldSize {
  int width, height, largestSide;
};
ToldSize toldSizes[kMaxToldSizes];
int toldSizeCount = 0;

void TellLimitedOnce(const BackBufferPlacement& wanted, const BackBufferPlacement& drawn, int largestSide) {
  for (int i = 0; i < toldSizeCount; ++i) {
    const ToldSize& told = toldSizes[i];
    if (told.width == wanted.width && told.height == wanted.height && told.largestSide == largestSide) return;
  }
  if (toldSizeCount < kMaxToldSizes) toldSizes[toldSizeCount++] = ToldSize{wanted.width, wanted.height, largestSide};
  std::fprintf(stderr,
               "Direct3D: a %d x %d back buffer is more than the device draws (%d pixels a side); "
               "drawing %d x %d, scaled up to the screen\n",
               wanted.width, wanted.height, largestSide, drawn.width, drawn.height);
}

int Scaled(int length, double scale) { return int(std::lround(double(length) * scale)); }

}  // namespace

BackBufferPlacement LimitBackBuffer(const BackBufferPlacement& placement, int largestSide) {
  if (largestSide < 1 || (placement.width <= largestSide && placement.height <= largestSide)) return placement;
  const double scale = double(largestSide) / double(std::max(placement.width, placement.height));
  BackBufferPlacement drawn;
  drawn.width = std::clamp(Scaled(placement.width, scale), 1, largestSide);
  drawn.height = std::clamp(Scaled(placement.height, scale), 1, largestSide);
  // A filled screen crops the picture: its rectangle may reach past the buffer's edges.
  drawn.pictureX = Scaled(placement.pictureX, scale);
  drawn.pictureY = Scaled(placement.pictureY, scale);
  drawn.pictureWidth = std::max(1, Scaled(placement.pictureWidth, scale));
  drawn.pictureHeight = std::max(1, Scaled(placement.pictureHeight, scale));
  TellLimitedOnce(placement, drawn, largestSide);
  return drawn;
}
