// Presented pictures converted into the pixels of 16-, 24- and 30-bit X visuals.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/winsys/frame_pixels.h"

TEST(FramePixels, EveryTrueColourDepthGetsItsChannelsInPlace) {
  PixelLayout rgb565, rgb555, rgb888, rgb30, bgr888;
  // Each mask must be nonzero and one contiguous run of bits, or the layout is refused.
  ASSERT_TRUE(PixelLayoutFromMasks(0xF800, 0x07E0, 0x001F, &rgb565));
  ASSERT_TRUE(PixelLayoutFromMasks(0x7C00, 0x03E0, 0x001F, &rgb555));
  ASSERT_TRUE(PixelLayoutFromMasks(0xFF0000, 0xFF00, 0xFF, &rgb888));
  ASSERT_TRUE(PixelLayoutFromMasks(0x3FF00000, 0xFFC00, 0x3FF, &rgb30));
  ASSERT_TRUE(PixelLayoutFromMasks(0xFF, 0xFF00, 0xFF0000, &bgr888));
  EXPECT_FALSE(PixelLayoutFromMasks(0, 0xFF00, 0xFF, &rgb888));
  EXPECT_FALSE(PixelLayoutFromMasks(0xF0F000, 0xFF00, 0xFF, &rgb888));  // not contiguous

  EXPECT_EQ(ConvertPixel(0xFFFFFF, rgb565), 0xFFFFu);
  EXPECT_EQ(ConvertPixel(0xFF0000, rgb565), 0xF800u);
  EXPECT_EQ(ConvertPixel(0x00FF00, rgb565), 0x07E0u);
  EXPECT_EQ(ConvertPixel(0x0000FF, rgb565), 0x001Fu);
  // 0x80 takes the top 5 bits for red and blue, 128 >> 3 = 16, and the top 6 bits for green, 128
  // >> 2 = 32.
  EXPECT_EQ(ConvertPixel(0x808080, rgb565), (16u << 11) | (32u << 5) | 16u);
  EXPECT_EQ(ConvertPixel(0xFFFFFF, rgb555), 0x7FFFu);
  EXPECT_EQ(ConvertPixel(0x00FF00, rgb555), 0x03E0u);
  EXPECT_EQ(ConvertPixel(0x123456, rgb888) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(ConvertPixel(0x123456, rgb888) >> 24, 0xFFu);  // opaque in an alpha visual
  // Every channel at full scale gives all 30 bits set.
  EXPECT_EQ(ConvertPixel(0xFFFFFF, rgb30), 0x3FFFFFFFu);
  // Widening 8 bits to 10 repeats the top bits in the low bits: 0x80 << 2 = 0x200, plus the top
  // two bits 10b = 2, gives 0x202. That is why 0xFF reaches 0x3FF.
  EXPECT_EQ(ConvertPixel(0x800000, rgb30), 0x202u << 20);
  // With red in the low byte, the channels come out swapped.
  EXPECT_EQ(ConvertPixel(0x123456, bgr888), 0x563412u);
}

TEST(FramePixels, SameSizeCopiesAndOtherSizesScaleWithRowPitches) {
  PixelLayout rgb565;
  ASSERT_TRUE(PixelLayoutFromMasks(0xF800, 0x07E0, 0x001F, &rgb565));
  // 2 x 2 source with a padded pitch.
  std::vector<uint32_t> source = {0xFF0000, 0x00FF00, 0xDEAD, 0x0000FF, 0xFFFFFF, 0xDEAD};
  // Each row is 12 bytes apart, three 32-bit slots, so the third slot of each row is padding and
  // never read.
  PixelImage in{reinterpret_cast<uint8_t*>(source.data()), 2, 2, 12, 4};
  std::vector<uint16_t> same(2 * 3, 0x1234);
  // The output rows are 6 bytes apart, three 16-bit slots, so same[2] and same[5] are padding.
  PixelImage out{reinterpret_cast<uint8_t*>(same.data()), 2, 2, 6, 2};
  ConvertScaled(in, out, rgb565);
  EXPECT_EQ(same[0], 0xF800);
  EXPECT_EQ(same[1], 0x07E0);
  EXPECT_EQ(same[2], 0x1234);  // padding untouched
  EXPECT_EQ(same[3], 0x001F);
  EXPECT_EQ(same[4], 0xFFFF);

  std::vector<uint16_t> big(4 * 4);
  // Doubling in both directions: each source pixel fills a 2 x 2 block. big[8] starts output row
  // 2, which comes from source row 1, so it is blue.
  PixelImage scaled{reinterpret_cast<uint8_t*>(big.data()), 4, 4, 8, 2};
  ConvertScaled(in, scaled, rgb565);
  EXPECT_EQ(big[0], 0xF800);
  EXPECT_EQ(big[1], 0xF800);
  EXPECT_EQ(big[2], 0x07E0);
  EXPECT_EQ(big[15], 0xFFFF);
  EXPECT_EQ(big[8], 0x001F);
}

namespace {

// Packs pictures with no padding at 4 bytes per pixel and fills the output with a marker, so any
// pixel left unwritten would show.
std::vector<uint32_t> Resampled(std::vector<uint32_t> source, int inWidth, int inHeight, int outWidth,
                                int outHeight) {
  PixelImage in{reinterpret_cast<uint8_t*>(source.data()), inWidth, inHeight, inWidth * 4, 4};
  std::vector<uint32_t> target(size_t(outWidth) * size_t(outHeight), 0xDEADBEEF);
  PixelImage out{reinterpret_cast<uint8_t*>(target.data()), outWidth, outHeight, outWidth * 4, 4};
  ResampleBilinear(in, out);
  return target;
}

}  // namespace

TEST(FramePixels, ResampledCopiesBlendNeighboursAndKeepFlatColoursExact) {
  // Alternate black and white columns halved: every pixel grey, not one of the two picked.
  std::vector<uint32_t> stripes;
  // An 8 x 4 picture whose columns alternate black and white.
  for (int i = 0; i < 8 * 4; ++i) stripes.push_back(i % 2 ? 0xFFFFFF : 0x000000);
  // Halving blends each black/white pair to about 128 with equal channels. The top byte comes out
  // 0xFF.
  for (uint32_t pixel : Resampled(stripes, 8, 4, 4, 2)) {
    EXPECT_NEAR(int(pixel & 0xFF), 128, 1);
    EXPECT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF);
    EXPECT_EQ(pixel >> 24, 0xFFu);
  }
  // A flat colour stays itself at any size, up or down, and channels never bleed into each other.
  for (auto [w, h] : {std::pair{3, 7}, std::pair{13, 2}, std::pair{1, 1}, std::pair{40, 30}}) {
    // A 5 x 4 flat colour keeps its exact value at every output size, with 0xFF added as the top
    // byte.
    for (uint32_t pixel : Resampled(std::vector<uint32_t>(5 * 4, 0x3366F9), 5, 4, w, h)) {
      EXPECT_EQ(pixel, 0xFF3366F9u) << w << "x" << h;
    }
  }
  // Enlarged, a ramp stays monotonic between its ends.
  std::vector<uint32_t> ramp = Resampled({0x000000, 0xFFFFFF}, 2, 1, 8, 1);
  EXPECT_EQ(ramp.front() & 0xFF, 0u);
  EXPECT_EQ(ramp.back() & 0xFF, 0xFFu);
  for (size_t i = 1; i < ramp.size(); ++i) EXPECT_GE(ramp[i] & 0xFF, ramp[i - 1] & 0xFF);
}
