// The light that follows the sun, from the time zone's place (or a stored one) and a wall-clock
// time, down to the tint the scene is drawn with.
#include "scene/sun_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <string>

#include "core/frame_clock.h"
#include "core/settings.h"
#include "scene/scene_draw.h"
#include "support/temp_files.h"

namespace {

float Brightness(const ColorF& c) { return c.r + c.g + c.b; }
float Warmth(const ColorF& c) { return c.r / c.b; }

class SunLightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteTextFile(dir.File("user.reg"), "REGEDIT4\n");
    BuildSettingsKeyPath();
    frameDelta = 20.0f;
    ResetSunLight();
  }
  void TearDown() override {
    ResetSunLight();
    ResetSceneDrawing();
    tzset();
  }
  void Zone(const char* name) {
    tz.reset();  // before the next is set, since it restores what it found
    tz = std::make_unique<ScopedEnv>("TZ", name);
    tzset();
    ResetSunLight();
  }
  void StorePlace(const char* latitude, const char* longitude) {
    WriteTextFile(dir.File("user.reg"),
                  std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\"
                              "Vesperglen]\n\"latitude\"=\"") +
                      latitude + "\"\n\"longitude\"=\"" + longitude + "\"\n");
    ResetSunLight();
  }
  // The tint the sun gives at a local time of the zone, as a run started then would show it.
  ColorF LightAt(const char* localTime) {
    clock.reset();
    clock = std::make_unique<ScopedEnv>("VESPERGLEN_WALL_CLOCK", localTime);
    ResetSunLight();
    EXPECT_TRUE(FollowSun());
    return targetTint;
  }

  TempDir dir;
  ScopedEnv user{"VESPERGLEN_REGISTRY", dir.File("user.reg").c_str()};
  ScopedEnv machine{"VESPERGLEN_MACHINE_REGISTRY", dir.File("none.reg").c_str()};
  std::unique_ptr<ScopedEnv> tz, clock;
};

}  // namespace

TEST(SunTintTest, NightIsDimAndCoolTheHorizonWarmTheDayNeutralAndNothingJumps) {
  ColorF night = SunTint(-30.0);
  EXPECT_EQ(Brightness(night), Brightness(SunTint(-6.0)));
  EXPECT_GT(night.b, night.r);
  EXPECT_LT(Brightness(night), 0.6f * 3.0f);
  EXPECT_GE(std::fmin(night.r, std::fmin(night.g, night.b)), 0.35f);  // the scene stays readable
  EXPECT_GT(Warmth(SunTint(0.0)), 1.3f);
  EXPECT_GT(Warmth(SunTint(5.0)), 1.1f);
  EXPECT_EQ(Brightness(SunTint(10.0)), 3.0f);
  EXPECT_EQ(Brightness(SunTint(60.0)), 3.0f);
  // A minute moves the sun by at most a quarter of a degree; a hundredth never shows.
  ColorF last = SunTint(-10.0);
  for (double e = -10.0; e < 15.0; e += 0.01) {
    ColorF c = SunTint(e);
    ASSERT_LT(std::fabs(c.r - last.r) + std::fabs(c.g - last.g) + std::fabs(c.b - last.b), 0.01f) << e;
    last = c;
  }
}

TEST_F(SunLightTest, BerlinInSummerIsBrightAtNoonDarkAtTwoAndWarmAtTwentyFivePastNine) {
  Zone("Europe/Berlin");
  ColorF noon = LightAt("2026-06-21 13:00");
  ColorF night = LightAt("2026-06-21 02:00");
  ColorF evening = LightAt("2026-06-21 21:25");
  EXPECT_GT(Brightness(noon), Brightness(night));
  EXPECT_GT(evening.r, evening.b);
  EXPECT_GT(Warmth(evening), Warmth(noon));
  // The first look sets the light at once; the run does not fade in from daylight.
  EXPECT_EQ(currentTint.r, evening.r);
}

TEST_F(SunLightTest, PolarDayAndPolarNightInBothHemispheres) {
  ColorF night = SunTint(-90.0);
  Zone("Arctic/Longyearbyen");
  EXPECT_EQ(Brightness(LightAt("2026-06-21 00:30")), 3.0f);  // the midnight sun
  EXPECT_EQ(Brightness(LightAt("2026-12-21 12:00")), Brightness(night));
  Zone("Antarctica/McMurdo");
  EXPECT_EQ(Brightness(LightAt("2026-06-21 12:00")), Brightness(night));
  EXPECT_GT(Brightness(LightAt("2026-12-21 00:30")), Brightness(night));
}

TEST_F(SunLightTest, ZonesWithoutAPlaceFallBackToTheCycleWithOneLineUnlessAPlaceIsStored) {
  for (const char* zone : {"UTC", "Etc/GMT+5"}) {
    Zone(zone);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FollowSun());
    EXPECT_FALSE(FollowSun());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(zone), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  }
  Zone("UTC");
  StorePlace("52,52", "13.40");
  EXPECT_EQ(Brightness(LightAt("2026-06-21 01:00")), Brightness(SunTint(-90.0)));  // 01:00 UTC
  StorePlace("91", "13.40");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(FollowSun());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("\"latitude\"=\"91\""), std::string::npos);
}

// Copied from a map, coordinates carry every digit a double prints; a refusal says what is wrong.
TEST_F(SunLightTest, StoredPlacesTakeAnyNumberOfDigitsAndRefusalsSayWhy) {
  Zone("UTC");
  StorePlace("52.52000659999999", "13.404953999999975");
  SunPlace berlin = FindSunPlace();
  ASSERT_TRUE(berlin.found);
  EXPECT_NEAR(berlin.latitude, 52.52000659999999, 1e-12);
  EXPECT_NEAR(berlin.longitude, 13.404953999999975, 1e-12);
  StorePlace("-33,8688197", "-151.20929550000001");
  EXPECT_NEAR(FindSunPlace().longitude, -151.2092955, 1e-12);

  const struct {
    const char* latitude;
    const char* longitude;
    const char* why;
  } refused[] = {{"91", "13.4", "\"latitude\"=\"91\" lies beyond 90 degrees"},
                 {"52.5", "-180.5", "\"longitude\"=\"-180.5\" lies beyond 180 degrees"},
                 {"52.5N", "13.4", "\"latitude\"=\"52.5N\" is not a number"},
                 {"52.5", "", "\"longitude\" is empty"}};
  for (const auto& c : refused) {
    StorePlace(c.latitude, c.longitude);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FindSunPlace().found) << c.latitude;
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
  }
}

TEST_F(SunLightTest, TheSunIsLookedAtOnceAMinute) {
  Zone("Europe/Berlin");
  ColorF evening = LightAt("2026-06-21 21:25");
  clock.reset();
  clock = std::make_unique<ScopedEnv>("VESPERGLEN_WALL_CLOCK", "2026-06-21 02:00");
  frameDelta = 1000.0f;
  for (int second = 1; second < 60; second++) {
    ASSERT_TRUE(FollowSun());
    ASSERT_EQ(targetTint.b, evening.b) << second;
  }
  FollowSun();
  EXPECT_EQ(Brightness(targetTint), Brightness(SunTint(-90.0)));
  EXPECT_EQ(currentTint.b, evening.b);  // eased from there by the drawing, not set
}
