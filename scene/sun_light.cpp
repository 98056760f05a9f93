/*
 * Sets the scene's tint from the real sun's elevation at a place. FollowSun finds that place once:
 * first from the stored latitude and longitude settings, then from the local time zone. After that
 * it looks at the sun on the first call and again each time kSunLookTime has passed, setting
 * targetTint through SunTint. A false return leaves the light to the cycle. ResetSunLight clears
 * the cached place and look, so the next FollowSun searches again.
 */
#include "scene/sun_light.h"

#include <windows.h>

#include <cstdio>

#include "core/frame_clock.h"
#include "core/settings.h"
#include "math/solar_position.h"
#include "scene/scene_draw.h"
#include "time_zone_place.h"

namespace {

// Elevation is in degrees; SunTint's search needs the keys in rising elevation.
struct TintKey {
  double elevation;
  ColorF tint;
};

// The cool, warm and neutral light of the 20-second cycle are the anchors; night is the cool
// light dimmed so that the scene stays readable.
const TintKey kTintKeys[] = {
    {-6.0, ColorF(0.40f, 0.40f, 0.60f, 1.0f)},
    {-3.0, ColorF(0.67f, 0.67f, 1.0f, 1.0f)},
    {1.0, ColorF(1.0f, 0.67f, 0.67f, 1.0f)},
    {10.0, ColorF(1.0f, 1.0f, 1.0f, 1.0f)},
};
constexpr int kTintKeyCount = int(sizeof kTintKeys / sizeof kTintKeys[0]);

SunPlace place;
bool placeLooked = false;
bool sunLooked = false;
float sunTimer = 0.0f;

// "52.52" or "-13,4": a plain decimal in either notation, whatever the C locale says, with as
// many digits as a map copies out. Null when taken, else why not.
const char* ParseDegrees(const char* text, double limit, double* degrees) {
  // The first '.' or ',' switches to fractional digits, each worth a tenth of the one before. For
  // "-13,4": value 13, then 4 * 0.1, giving 13.4 and then -13.4. A second separator or any other
  // character refuses the text.
  const char* p = text;
  double sign = 1.0;
  if (*p == '-' || *p == '+') sign = *p++ == '-' ? -1.0 : 1.0;
  double value = 0.0;
  double scale = 0.0;
  bool digits = false;
  for (; *p != '\0'; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (scale == 0.0) {
        value = value * 10.0 + (*p - '0');
      } else {
        value += (*p - '0') * scale;
        scale /= 10.0;
      }
      digits = true;
    } else if ((*p == '.' || *p == ',') && scale == 0.0) {
      scale = 0.1;
    } else {
      return "is not a number";
    }
  }
  // An empty text skips the loop, so it is caught here; a lone sign reaches "is not a number"
  // because no digit was seen.
  if (text[0] == '\0') return "is empty";
  if (!digits) return "is not a number";
  value *= sign;
  // The limit picks the message: 90 means a latitude, anything else a longitude.
  if (value < -limit || value > limit) return limit == 90.0 ? "lies beyond 90 degrees" : "lies beyond 180 degrees";
  *degrees = value;
  return nullptr;
}

bool StoredPlace(SunPlace* stored) {
  char latitude[kNameSize];
  char longitude[kNameSize];
  ReadTextSetting("latitude", latitude);
  ReadTextSetting("longitude", longitude);
  // Both empty means no place was stored, which is not reported; only one empty is reported as a
  // refusal.
  if (latitude[0] == '\0' && longitude[0] == '\0') return false;
  const char* name = "latitude";
  const char* text = latitude;
  const char* why = ParseDegrees(latitude, 90.0, &stored->latitude);
  if (why == nullptr) {
    name = "longitude";
    text = longitude;
    why = ParseDegrees(longitude, 180.0, &stored->longitude);
  }
  if (why == nullptr) {
    stored->found = true;
    return true;
  }
  // An empty value is named without quoting its text.
  if (text[0] == '\0') {
    std::fprintf(stderr, "%s: the stored place is not taken: \"%s\" %s\n", kProductTitle, name, why);
  } else {
    std::fprintf(stderr, "%s: the stored place is not taken: \"%s\"=\"%s\" %s\n", kProductTitle, name, text, why);
  }
  return false;
}

void LookAtSun() {
  SYSTEMTIME utc;
  GetSystemTime(&utc);
  double day = JulianDay(utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute,
                         utc.wSecond + utc.wMilliseconds / 1000.0);
  targetTint = SunTint(SolarElevation(day, place.latitude, place.longitude));
  // The first look sets the light at once, so a run started at night does not fade in from day.
  if (!sunLooked) currentTint = targetTint;
  sunLooked = true;
  sunTimer = 0.0f;
}

}  // namespace

ColorF SunTint(double elevation) {
  if (elevation <= kTintKeys[0].elevation) return kTintKeys[0].tint;
  for (int i = 1; i < kTintKeyCount; i++) {
    const TintKey& low = kTintKeys[i - 1];
    const TintKey& high = kTintKeys[i];
    if (elevation >= high.elevation) continue;
    // Smoothstep between the two keys around the elevation: -4.5 lies between -6 and -3, so t =
    // 0.5 and the tint is halfway. Elevations at or above the last key fall through to it.
    float t = float((elevation - low.elevation) / (high.elevation - low.elevation));
    return low.tint.Lerp(high.tint, t * t * (3.0f - 2.0f * t));
  }
  return kTintKeys[kTintKeyCount - 1].tint;
}

SunPlace FindSunPlace() {
  SunPlace found{};
  if (StoredPlace(&found)) return found;
  TimeZonePlace zone = LocalTimeZonePlace();
  if (zone.found) return SunPlace{zone.latitude, zone.longitude, true};
  std::fprintf(stderr,
               "%s: the time zone \"%s\" stands for no place, so the light cycles instead of "
               "following the sun (the registry values \"latitude\" and \"longitude\" can name one)\n",
               kProductTitle, zone.zone);
  return found;
}

bool FollowSun() {
  if (!placeLooked) {
    place = FindSunPlace();
    placeLooked = true;
  }
  if (!place.found) return false;
  sunTimer += frameDelta;
  // The first call looks at once, without waiting for the timer.
  if (!sunLooked || sunTimer >= kSunLookTime) LookAtSun();
  return true;
}

void ResetSunLight() {
  placeLooked = false;
  sunLooked = false;
  sunTimer = 0.0f;
}
