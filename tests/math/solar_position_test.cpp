// The sun's position against figures from outside the formula: Meeus's worked examples, and
// the height and time of solar noon that follow from a place's latitude and longitude.
#include "math/solar_position.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Noon {
  double minuteUtc;
  double elevation;
};

// The highest the sun stands on a day, found minute by minute.
Noon SolarNoon(int year, int month, int day, double latitude, double longitude) {
  Noon best{0.0, -90.0};
  for (int minute = 0; minute < 1440; minute++) {
    double elevation = SolarElevation(JulianDay(year, month, day, minute / 60, minute % 60, 0.0),
                                      latitude, longitude);
    if (elevation > best.elevation) best = {double(minute), elevation};
  }
  return best;
}

}  // namespace

TEST(SolarPosition, JulianDaysAndDeclinationMatchMeeus) {
  EXPECT_DOUBLE_EQ(JulianDay(2000, 1, 1, 12, 0, 0.0), 2451545.0);
  EXPECT_DOUBLE_EQ(JulianDay(1987, 1, 27, 0, 0, 0.0), 2446822.5);
  EXPECT_DOUBLE_EQ(JulianDay(1988, 6, 19, 12, 0, 0.0), 2447332.0);
  EXPECT_NEAR(JulianDay(1957, 10, 4, 19, 26, 24.0), 2436116.31, 1e-6);
  // Example 25.a: 13 October 1992, 0h.
  EXPECT_NEAR(SolarDeclination(2448908.5), -7.78507, 0.01);
  EXPECT_NEAR(SolarDeclination(JulianDay(2026, 6, 21, 8, 24, 0.0)), 23.44, 0.01);  // solstice
  EXPECT_NEAR(SolarDeclination(JulianDay(2026, 3, 20, 14, 46, 0.0)), 0.0, 0.01);   // equinox
}

TEST(SolarPosition, SolarNoonStandsWhereLatitudeAndLongitudePutIt) {
  // On the June solstice the sun culminates 90 - |latitude - 23.44| degrees high, at 12:00 local
  // mean time (4 minutes a degree of longitude) less the equation of time (-1.8 minutes).
  struct Place {
    double latitude, longitude;
  };
  for (Place p : {Place{52.5, 13.37}, Place{40.71, -74.01}, Place{-33.87, 151.21}}) {
    SCOPED_TRACE(p.latitude);
    Noon noon = SolarNoon(2026, 6, 21, p.latitude, p.longitude);
    double expectedMinute = 720.0 - 4.0 * p.longitude + 1.8;
    if (expectedMinute < 0.0) expectedMinute += 1440.0;
    EXPECT_NEAR(noon.minuteUtc, expectedMinute, 1.5);
    EXPECT_NEAR(noon.elevation, 90.0 - std::fabs(p.latitude - 23.44), 0.1);
  }
}

TEST(SolarPosition, TheAtmosphereLiftsTheSunAtTheHorizonOnly) {
  // Berlin, 21 June 2026: the sun sets at 19:33 UTC, its upper edge on the horizon when its
  // centre stands at about -0.83 degrees without the atmosphere, -0.3 with it.
  double sunset = SolarElevation(JulianDay(2026, 6, 21, 19, 33, 0.0), 52.52, 13.40);
  EXPECT_NEAR(sunset, -0.35, 0.25);
  EXPECT_LT(SolarElevation(JulianDay(2026, 6, 21, 0, 0, 0.0), 52.52, 13.40), -12.0);
}
