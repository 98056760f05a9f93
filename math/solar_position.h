// Where the sun stands in the sky, from the time in UTC and a place on the earth: NOAA's solar
// position algorithm (after Meeus), good to about 0.01 degrees between 1800 and 2100, with the
// atmosphere's refraction near the horizon.
#pragma once

// Days since noon UTC on 1 January 4713 BC (the Julian day), from a Gregorian date and time in UTC.
double JulianDay(int year, int month, int day, int hour, int minute, double second);

// The sun's declination in degrees (north positive) on that Julian day.
double SolarDeclination(double julianDay);

// The sun's apparent elevation above the horizon in degrees, refraction included: 90 straight
// overhead, negative below the horizon. Latitude north positive, longitude east positive.
double SolarElevation(double julianDay, double latitude, double longitude);
