// The light that follows the real sun: the sun's elevation where the saver runs, from the clock
// and a place (the stored "latitude" and "longitude", else the one the time zone stands for),
// turned into the scene's tint. Looked at once a minute; the tint eases between looks.
#pragma once
#include "math/color.h"

constexpr float kSunLookTime = 60000.0f;

// Night below -6 degrees (dim and cool, never black), the cool light through civil twilight,
// the warm light about the horizon, neutral from 10 degrees up; eased in between.
ColorF SunTint(double elevation);

struct SunPlace {
  double latitude;
  double longitude;
  bool found;
};
// The stored place when both values are numbers in range, else the time zone's; when neither
// names one, says so once on stderr.
SunPlace FindSunPlace();

// Every frame while the light follows the sun; false when there is no place to follow it at.
bool FollowSun();
// Forget the place and the last look (a new run, or a test with another zone).
void ResetSunLight();
