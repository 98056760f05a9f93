/*
 * Computes the sun's place from a UTC date and a point on the earth. JulianDay turns the calendar
 * time into a day count, and Orbit derives from that count the orbital quantities that Declination
 * and EquationOfTime both need. SolarElevation builds the local hour angle from the equation of
 * time and the longitude, takes the elevation from the spherical cosine rule, and adds the
 * refraction lift. No state is kept between calls.
 */
#include "math/solar_position.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kJ2000 = 2451545.0;

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// The quantities the declination and the equation of time share, for Julian centuries since
// J2000.
struct SunOrbit {
  double meanLongitude;  // degrees
  double meanAnomaly;    // degrees
  double eccentricity;
  double obliquity;      // degrees, corrected for nutation
  double apparentLongitude;
};

SunOrbit Orbit(double julianDay) {
  // Julian centuries since J2000; for example, a Julian day of 2451545.0 gives t = 0.
  double t = (julianDay - kJ2000) / 36525.0;
  SunOrbit o;
  o.meanLongitude = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);
  o.meanAnomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
  o.eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
  double m = Radians(o.meanAnomaly);
  // The equation of centre, in degrees, is the gap between the true and the mean anomaly.
  double center = std::sin(m) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                  std::sin(2.0 * m) * (0.019993 - 0.000101 * t) + std::sin(3.0 * m) * 0.000289;
  double omega = Radians(125.04 - 1934.136 * t);
  o.apparentLongitude = o.meanLongitude + center - 0.00569 - 0.00478 * std::sin(omega);
  // The mean obliquity is 23 degrees 26 minutes and 21.448 seconds, less a polynomial in t counted
  // in arcseconds.
  double meanObliquity =
      23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
  o.obliquity = meanObliquity + 0.00256 * std::cos(omega);
  return o;
}

double Declination(const SunOrbit& o) {
  return Degrees(std::asin(std::sin(Radians(o.obliquity)) * std::sin(Radians(o.apparentLongitude))));
}

// Minutes by which the sundial runs ahead of mean solar time.
double EquationOfTime(const SunOrbit& o) {
  // y is tan squared of half the obliquity.
  double y = std::tan(Radians(o.obliquity) / 2.0);
  y *= y;
  double l = Radians(o.meanLongitude);
  double m = Radians(o.meanAnomaly);
  double e = o.eccentricity;
  // The bracket is in radians. Converted to degrees and multiplied by 4, it gives minutes, because
  // the sky turns one degree every 4 minutes.
  return 4.0 * Degrees(y * std::sin(2.0 * l) - 2.0 * e * std::sin(m) +
                       4.0 * e * y * std::sin(m) * std::cos(2.0 * l) -
                       0.5 * y * y * std::sin(4.0 * l) - 1.25 * e * e * std::sin(2.0 * m));
}

// Degrees the atmosphere lifts the sun's image at a true elevation; none far below the horizon.
double Refraction(double elevation) {
  // Above 85 degrees, no lift is added at all.
  if (elevation > 85.0) return 0.0;
  double te = std::tan(Radians(elevation));
  double seconds;
  // There are three formulas in arcseconds: one above 5 degrees, one for the band near the
  // horizon, and one below -0.575 degrees.
  if (elevation > 5.0) {
    seconds = 58.1 / te - 0.07 / (te * te * te) + 0.000086 / std::pow(te, 5.0);
  } else if (elevation > -0.575) {
    seconds = 1735.0 + elevation * (-518.2 + elevation * (103.4 + elevation * (-12.79 + elevation * 0.711)));
  } else {
    seconds = -20.774 / te;
  }
  return seconds / 3600.0;
}

}  // namespace

double JulianDay(int year, int month, int day, int hour, int minute, double second) {
  // January and February count as months 13 and 14 of the year before.
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  // This is the Gregorian correction. Worked for 1 January 2000 at 12:00: the date becomes year
  // 1999, month 13; a = 19 and b = -13; 2452653 + 428 + 1 - 13 - 1524.5 = 2451544.5, plus 0.5 for
  // the day fraction gives 2451545.0, which is J2000.
  int a = year / 100;
  int b = 2 - a + a / 4;
  double dayFraction = (hour + minute / 60.0 + second / 3600.0) / 24.0;
  return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5 +
         dayFraction;
}

double SolarDeclination(double julianDay) { return Declination(Orbit(julianDay)); }

double SolarElevation(double julianDay, double latitude, double longitude) {
  SunOrbit o = Orbit(julianDay);
  // Julian days begin at noon, so adding 0.5 before taking the fraction gives the minutes since
  // midnight UTC.
  double minutesOfDay = (julianDay + 0.5 - std::floor(julianDay + 0.5)) * 1440.0;
  // True solar time is the UTC minutes plus the equation of time, plus 4 minutes for each degree
  // east.
  double solarMinutes = std::fmod(minutesOfDay + EquationOfTime(o) + 4.0 * longitude, 1440.0);
  // The hour angle is zero at solar noon (720 minutes) and grows 1 degree for every 4 minutes.
  double hourAngle = Radians(solarMinutes / 4.0 - 180.0);
  double lat = Radians(latitude);
  double decl = Radians(Declination(o));
  double cosZenith = std::sin(lat) * std::sin(decl) + std::cos(lat) * std::cos(decl) * std::cos(hourAngle);
  // Rounding can push cosZenith slightly past plus or minus 1, so it is clamped before acos.
  double elevation = 90.0 - Degrees(std::acos(std::fmax(-1.0, std::fmin(1.0, cosZenith))));
  return elevation + Refraction(elevation);
}
