// The drawing space for each fit on screens of several shapes, and when large pictures are used.
#include "render/drawing_space.h"

#include <gtest/gtest.h>

namespace {

TEST(DrawingSpace, AFourThreeScreenGetsTheComposedFrameWhateverTheFit) {
  for (FitMode mode : {FitMode::kFit, FitMode::kFill, FitMode::kWide}) {
    DrawingSpace s = ComputeDrawingSpace(mode, 800, 600, kFourThree, 600.0f);
    EXPECT_EQ(s.width, 800.0f);
    EXPECT_EQ(s.height, 600.0f);
    EXPECT_EQ(s.pixelsPerUnit, 1.0f);
    EXPECT_FALSE(s.boxed);
    EXPECT_EQ(s.viewport.X, 0u);
    EXPECT_EQ(s.viewport.Width, 800u);
    EXPECT_EQ(s.viewport.Height, 600u);
  }
}

TEST(DrawingSpace, TheWideViewFollowsTheScreenUpTo21By9ThenBoxes) {
  // The 800 x 600 buffer stretched over a 16:9 screen of 1080 rows.
  DrawingSpace wide = ComputeDrawingSpace(FitMode::kWide, 800, 600, 16.0f / 9.0f, 1080.0f);
  EXPECT_FLOAT_EQ(wide.width, 600.0f * 16.0f / 9.0f);
  EXPECT_EQ(wide.height, 600.0f);
  EXPECT_FALSE(wide.boxed);
  EXPECT_FLOAT_EQ(wide.pixelsPerUnit, 1.8f);
  // The desktop's own mode of a 32:9 screen: 21:9 in its middle, bars at the sides.
  DrawingSpace ultra = ComputeDrawingSpace(FitMode::kWide, 5120, 1440, 32.0f / 9.0f, 1440.0f);
  EXPECT_FLOAT_EQ(ultra.width, 1400.0f);
  EXPECT_TRUE(ultra.boxed);
  EXPECT_EQ(ultra.viewport.Width, 3360u);
  EXPECT_EQ(ultra.viewport.X, 880u);
  EXPECT_EQ(ultra.viewport.Height, 1440u);
  // A portrait screen: the 4:3 frame with bars above and below.
  DrawingSpace tall = ComputeDrawingSpace(FitMode::kWide, 1080, 1920, 0.5625f, 1920.0f);
  EXPECT_EQ(tall.width, 800.0f);
  EXPECT_TRUE(tall.boxed);
  EXPECT_EQ(tall.viewport.Height, 810u);
  EXPECT_EQ(tall.viewport.Y, 555u);
  EXPECT_FLOAT_EQ(tall.pixelsPerUnit, 810.0f / 600.0f);
}

TEST(DrawingSpace, FitBoxesTheFrameAndFillCropsItOnTheDesktopsMode) {
  DrawingSpace fit = ComputeDrawingSpace(FitMode::kFit, 1920, 1080, 16.0f / 9.0f, 1080.0f);
  EXPECT_EQ(fit.width, 800.0f);
  EXPECT_TRUE(fit.boxed);
  EXPECT_EQ(fit.viewport.X, 240u);
  EXPECT_EQ(fit.viewport.Width, 1440u);
  // In a buffer the platform stretched over the screen, the box is in the buffer's own units.
  DrawingSpace stretched = ComputeDrawingSpace(FitMode::kFit, 800, 600, 16.0f / 9.0f, 1080.0f);
  EXPECT_EQ(stretched.viewport.X, 100u);
  EXPECT_EQ(stretched.viewport.Width, 600u);
  DrawingSpace fill = ComputeDrawingSpace(FitMode::kFill, 1920, 1080, 16.0f / 9.0f, 1080.0f);
  EXPECT_EQ(fill.width, 800.0f);
  EXPECT_FLOAT_EQ(fill.height, 450.0f);
  EXPECT_FALSE(fill.boxed);
  EXPECT_FLOAT_EQ(fill.pixelsPerUnit, 2.4f);
}

TEST(DrawingSpace, StoredFitNamesAndTheDefaultFollowTheContent) {
  EXPECT_EQ(FitModeNamed("fit", true), FitMode::kFit);
  EXPECT_EQ(FitModeNamed("fill", true), FitMode::kFill);
  EXPECT_EQ(FitModeNamed("wide", true), FitMode::kWide);
  EXPECT_EQ(FitModeNamed("", true), FitMode::kWide);
  EXPECT_EQ(FitModeNamed("", false), FitMode::kFit);
  EXPECT_EQ(FitModeNamed("wide", false), FitMode::kFit);  // no wide backgrounds to show
  EXPECT_EQ(FitModeNamed("Fill", false), FitMode::kFit);
}

TEST(DrawingSpace, LargePicturesFromA1000By750FourThreeArea) {
  auto large = [](float aspect, float rows) {
    return LargePicturesFor(ComputeDrawingSpace(FitMode::kWide, 800, 600, aspect, rows));
  };
  EXPECT_FALSE(large(kFourThree, 600.0f));
  EXPECT_FALSE(large(kFourThree, 744.0f));   // 992 x 744
  EXPECT_TRUE(large(kFourThree, 750.0f));    // 1000 x 750
  EXPECT_FALSE(large(16.0f / 9.0f, 720.0f)); // 1280 x 720: its 4:3 area is 960 x 720
  EXPECT_TRUE(large(16.0f / 9.0f, 1080.0f));
  EXPECT_TRUE(large(21.5f / 9.0f, 1440.0f));
}

}  // namespace
