// The drawing space for each fit on screens of several shapes, and when large pictures are used.
#include "render/drawing_space.h"

#include <gtest/gtest.h>

namespace {

TEST(DrawingSpace, AFourThreeScreenGetsTheComposedFrameWhateverTheFit) {
  for (FitMode mode : {FitMode::kFit, FitMode::kFill, FitMode::kWide}) {
    DrawingSpace s = ComputeDrawingSpace(mode, RECT{0, 0, 800, 600});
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
  DrawingSpace wide = ComputeDrawingSpace(FitMode::kWide, RECT{0, 0, 1920, 1080});
  EXPECT_FLOAT_EQ(wide.width, 600.0f * 16.0f / 9.0f);
  EXPECT_EQ(wide.height, 600.0f);
  EXPECT_FALSE(wide.boxed);
  EXPECT_EQ(wide.viewport.Width, 1920u);
  EXPECT_FLOAT_EQ(wide.pixelsPerUnit, 1.8f);
  // The desktop's own mode of a 32:9 screen: 21:9 in its middle, bars at the sides.
  DrawingSpace ultra = ComputeDrawingSpace(FitMode::kWide, RECT{0, 0, 5120, 1440});
  EXPECT_FLOAT_EQ(ultra.width, 1400.0f);
  EXPECT_TRUE(ultra.boxed);
  EXPECT_EQ(ultra.viewport.Width, 3360u);
  EXPECT_EQ(ultra.viewport.X, 880u);
  EXPECT_EQ(ultra.viewport.Height, 1440u);
  // A portrait screen: the 4:3 frame with bars above and below.
  DrawingSpace tall = ComputeDrawingSpace(FitMode::kWide, RECT{0, 0, 1080, 1920});
  EXPECT_EQ(tall.width, 800.0f);
  EXPECT_TRUE(tall.boxed);
  EXPECT_EQ(tall.viewport.Height, 810u);
  EXPECT_EQ(tall.viewport.Y, 555u);
  EXPECT_FLOAT_EQ(tall.pixelsPerUnit, 810.0f / 600.0f);
}

TEST(DrawingSpace, FitBoxesTheFrameAndFillCropsItOnTheDesktopsMode) {
  DrawingSpace fit = ComputeDrawingSpace(FitMode::kFit, RECT{0, 0, 1920, 1080});
  EXPECT_EQ(fit.width, 800.0f);
  EXPECT_TRUE(fit.boxed);
  EXPECT_EQ(fit.viewport.X, 240u);
  EXPECT_EQ(fit.viewport.Width, 1440u);
  DrawingSpace fill = ComputeDrawingSpace(FitMode::kFill, RECT{0, 0, 1920, 1080});
  EXPECT_EQ(fill.width, 800.0f);
  EXPECT_FLOAT_EQ(fill.height, 450.0f);
  EXPECT_FALSE(fill.boxed);
  EXPECT_EQ(fill.viewport.Width, 1920u);
  EXPECT_EQ(fill.viewport.Height, 1080u);
  EXPECT_FLOAT_EQ(fill.pixelsPerUnit, 2.4f);
}

TEST(DrawingSpace, AnAreaOfTheBufferIsAScreenOfItsOwn) {
  // A 1280 x 1024 monitor right of a 1920 x 1080 one, in one buffer over both.
  DrawingSpace wide = ComputeDrawingSpace(FitMode::kWide, RECT{1920, 0, 3200, 1024});
  EXPECT_EQ(wide.width, 800.0f);  // 5:4 is narrower than 4:3: bars above and below
  EXPECT_TRUE(wide.boxed);
  EXPECT_EQ(wide.viewport.X, 1920u);
  EXPECT_EQ(wide.viewport.Width, 1280u);
  EXPECT_EQ(wide.viewport.Y, 32u);
  EXPECT_EQ(wide.viewport.Height, 960u);
  DrawingSpace fit = ComputeDrawingSpace(FitMode::kFit, RECT{1920, 100, 3840, 1180});
  EXPECT_EQ(fit.viewport.X, 2160u);
  EXPECT_EQ(fit.viewport.Y, 100u);
  EXPECT_EQ(fit.viewport.Width, 1440u);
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
  auto large = [](LONG width, LONG height) {
    return LargePicturesFor(ComputeDrawingSpace(FitMode::kWide, RECT{0, 0, width, height}));
  };
  EXPECT_FALSE(large(800, 600));
  EXPECT_FALSE(large(992, 744));
  EXPECT_TRUE(large(1000, 750));
  EXPECT_FALSE(large(1280, 720));  // its 4:3 area is 960 x 720
  EXPECT_TRUE(large(1920, 1080));
  EXPECT_TRUE(large(3440, 1440));
}

}  // namespace
