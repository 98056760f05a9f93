// Windows: the time zone's name mapped to a representative place. The table was made once from
// Unicode CLDR's windowsZones (each zone's "001" territory) joined with the tz database's
// zone.tab coordinates. Zones that stand for no place (UTC, "UTC-11", "Dateline") are absent.
#include <windows.h>

#include <cwchar>

#include "time_zone_place.h"

namespace {

struct NamedPlace {
  const char* name;
  double latitude;
  double longitude;
};

const NamedPlace kZonePlaces[] = {
    {"AUS Central Standard Time", -12.47, 130.83},  // Darwin
    {"AUS Eastern Standard Time", -33.87, 151.22},  // Sydney
    {"Afghanistan Standard Time", 34.52, 69.20},  // Kabul
    {"Alaskan Standard Time", 61.22, -149.90},  // Anchorage
    {"Aleutian Standard Time", 51.88, -176.66},  // Adak
    {"Altai Standard Time", 53.37, 83.75},  // Barnaul
    {"Arab Standard Time", 24.63, 46.72},  // Riyadh
    {"Arabian Standard Time", 25.30, 55.30},  // Dubai
    {"Arabic Standard Time", 33.35, 44.42},  // Baghdad
    {"Argentina Standard Time", -34.60, -58.45},  // Buenos Aires
    {"Astrakhan Standard Time", 46.35, 48.05},  // Astrakhan
    {"Atlantic Standard Time", 44.65, -63.60},  // Halifax
    {"Aus Central W. Standard Time", -31.72, 128.87},  // Eucla
    {"Azerbaijan Standard Time", 40.38, 49.85},  // Baku
    {"Azores Standard Time", 37.73, -25.67},  // Azores
    {"Bahia Standard Time", -12.98, -38.52},  // Bahia
    {"Bangladesh Standard Time", 23.72, 90.42},  // Dhaka
    {"Belarus Standard Time", 53.90, 27.57},  // Minsk
    {"Bougainville Standard Time", -6.22, 155.57},  // Bougainville
    {"Canada Central Standard Time", 50.40, -104.65},  // Regina
    {"Cape Verde Standard Time", 14.92, -23.52},  // Cape Verde
    {"Caucasus Standard Time", 40.18, 44.50},  // Yerevan
    {"Cen. Australia Standard Time", -34.92, 138.58},  // Adelaide
    {"Central America Standard Time", 14.63, -90.52},  // Guatemala
    {"Central Asia Standard Time", 42.90, 74.60},  // Bishkek
    {"Central Brazilian Standard Time", -15.58, -56.08},  // Cuiaba
    {"Central Europe Standard Time", 47.50, 19.08},  // Budapest
    {"Central European Standard Time", 52.25, 21.00},  // Warsaw
    {"Central Pacific Standard Time", -9.53, 160.20},  // Guadalcanal
    {"Central Standard Time", 41.85, -87.65},  // Chicago
    {"Central Standard Time (Mexico)", 19.40, -99.15},  // Mexico City
    {"Chatham Islands Standard Time", -43.95, -176.55},  // Chatham
    {"China Standard Time", 31.23, 121.47},  // Shanghai
    {"Cuba Standard Time", 23.13, -82.37},  // Havana
    {"E. Africa Standard Time", -1.28, 36.82},  // Nairobi
    {"E. Australia Standard Time", -27.47, 153.03},  // Brisbane
    {"E. Europe Standard Time", 47.00, 28.83},  // Chisinau
    {"E. South America Standard Time", -23.53, -46.62},  // Sao Paulo
    {"Easter Island Standard Time", -27.15, -109.43},  // Easter
    {"Eastern Standard Time", 40.71, -74.01},  // New York
    {"Eastern Standard Time (Mexico)", 21.08, -86.77},  // Cancun
    {"Egypt Standard Time", 30.05, 31.25},  // Cairo
    {"Ekaterinburg Standard Time", 56.85, 60.60},  // Yekaterinburg
    {"FLE Standard Time", 50.43, 30.52},  // Kiev
    {"Fiji Standard Time", -18.13, 178.42},  // Fiji
    {"GMT Standard Time", 51.51, -0.13},  // London
    {"GTB Standard Time", 44.43, 26.10},  // Bucharest
    {"Georgian Standard Time", 41.72, 44.82},  // Tbilisi
    {"Greenland Standard Time", 64.18, -51.73},  // Godthab
    {"Greenwich Standard Time", 64.15, -21.85},  // Reykjavik
    {"Haiti Standard Time", 18.53, -72.33},  // Port-au-Prince
    {"Hawaiian Standard Time", 21.31, -157.86},  // Honolulu
    {"India Standard Time", 22.53, 88.37},  // Kolkata
    {"Iran Standard Time", 35.67, 51.43},  // Tehran
    {"Israel Standard Time", 31.78, 35.22},  // Jerusalem
    {"Jordan Standard Time", 31.95, 35.93},  // Amman
    {"Kaliningrad Standard Time", 54.72, 20.50},  // Kaliningrad
    {"Korea Standard Time", 37.55, 126.97},  // Seoul
    {"Libya Standard Time", 32.90, 13.18},  // Tripoli
    {"Line Islands Standard Time", 1.87, -157.33},  // Kiritimati
    {"Lord Howe Standard Time", -31.55, 159.08},  // Lord Howe
    {"Magadan Standard Time", 59.57, 150.80},  // Magadan
    {"Magallanes Standard Time", -53.15, -70.92},  // Punta Arenas
    {"Marquesas Standard Time", -9.00, -139.50},  // Marquesas
    {"Mauritius Standard Time", -20.17, 57.50},  // Mauritius
    {"Middle East Standard Time", 33.88, 35.50},  // Beirut
    {"Montevideo Standard Time", -34.91, -56.21},  // Montevideo
    {"Morocco Standard Time", 33.65, -7.58},  // Casablanca
    {"Mountain Standard Time", 39.74, -104.98},  // Denver
    {"Mountain Standard Time (Mexico)", 23.22, -106.42},  // Mazatlan
    {"Myanmar Standard Time", 16.78, 96.17},  // Rangoon
    {"N. Central Asia Standard Time", 55.03, 82.92},  // Novosibirsk
    {"Namibia Standard Time", -22.57, 17.10},  // Windhoek
    {"Nepal Standard Time", 27.72, 85.32},  // Kathmandu
    {"New Zealand Standard Time", -36.87, 174.77},  // Auckland
    {"Newfoundland Standard Time", 47.57, -52.72},  // St Johns
    {"Norfolk Standard Time", -29.05, 167.97},  // Norfolk
    {"North Asia East Standard Time", 52.27, 104.33},  // Irkutsk
    {"North Asia Standard Time", 56.02, 92.83},  // Krasnoyarsk
    {"North Korea Standard Time", 39.02, 125.75},  // Pyongyang
    {"Omsk Standard Time", 55.00, 73.40},  // Omsk
    {"Pacific SA Standard Time", -33.45, -70.67},  // Santiago
    {"Pacific Standard Time", 34.05, -118.24},  // Los Angeles
    {"Pacific Standard Time (Mexico)", 32.53, -117.02},  // Tijuana
    {"Pakistan Standard Time", 24.87, 67.05},  // Karachi
    {"Paraguay Standard Time", -25.27, -57.67},  // Asuncion
    {"Qyzylorda Standard Time", 44.80, 65.47},  // Qyzylorda
    {"Romance Standard Time", 48.87, 2.33},  // Paris
    {"Russia Time Zone 10", 67.47, 153.72},  // Srednekolymsk
    {"Russia Time Zone 11", 53.02, 158.65},  // Kamchatka
    {"Russia Time Zone 3", 53.20, 50.15},  // Samara
    {"Russian Standard Time", 55.76, 37.62},  // Moscow
    {"SA Eastern Standard Time", 4.93, -52.33},  // Cayenne
    {"SA Pacific Standard Time", 4.60, -74.08},  // Bogota
    {"SA Western Standard Time", -16.50, -68.15},  // La Paz
    {"SE Asia Standard Time", 13.75, 100.52},  // Bangkok
    {"Saint Pierre Standard Time", 47.05, -56.33},  // Miquelon
    {"Sakhalin Standard Time", 46.97, 142.70},  // Sakhalin
    {"Samoa Standard Time", -13.83, -171.73},  // Apia
    {"Sao Tome Standard Time", 0.33, 6.73},  // Sao Tome
    {"Saratov Standard Time", 51.57, 46.03},  // Saratov
    {"Singapore Standard Time", 1.28, 103.85},  // Singapore
    {"South Africa Standard Time", -26.25, 28.00},  // Johannesburg
    {"South Sudan Standard Time", 4.85, 31.62},  // Juba
    {"Sri Lanka Standard Time", 6.93, 79.85},  // Colombo
    {"Sudan Standard Time", 15.60, 32.53},  // Khartoum
    {"Syria Standard Time", 33.50, 36.30},  // Damascus
    {"Taipei Standard Time", 25.05, 121.50},  // Taipei
    {"Tasmania Standard Time", -42.88, 147.32},  // Hobart
    {"Tocantins Standard Time", -7.20, -48.20},  // Araguaina
    {"Tokyo Standard Time", 35.65, 139.74},  // Tokyo
    {"Tomsk Standard Time", 56.50, 84.97},  // Tomsk
    {"Tonga Standard Time", -21.13, -175.20},  // Tongatapu
    {"Transbaikal Standard Time", 52.05, 113.47},  // Chita
    {"Turkey Standard Time", 41.02, 28.97},  // Istanbul
    {"Turks And Caicos Standard Time", 21.47, -71.13},  // Grand Turk
    {"US Eastern Standard Time", 39.77, -86.16},  // Indianapolis
    {"US Mountain Standard Time", 33.45, -112.07},  // Phoenix
    {"Ulaanbaatar Standard Time", 47.92, 106.88},  // Ulaanbaatar
    {"Venezuela Standard Time", 10.50, -66.93},  // Caracas
    {"Vladivostok Standard Time", 43.17, 131.93},  // Vladivostok
    {"Volgograd Standard Time", 48.73, 44.42},  // Volgograd
    {"W. Australia Standard Time", -31.95, 115.85},  // Perth
    {"W. Central Africa Standard Time", 6.45, 3.40},  // Lagos
    {"W. Europe Standard Time", 52.50, 13.37},  // Berlin
    {"W. Mongolia Standard Time", 48.02, 91.65},  // Hovd
    {"West Asia Standard Time", 41.33, 69.30},  // Tashkent
    {"West Bank Standard Time", 31.53, 35.09},  // Hebron
    {"West Pacific Standard Time", -9.50, 147.17},  // Port Moresby
    {"Yakutsk Standard Time", 62.00, 129.67},  // Yakutsk
    {"Yukon Standard Time", 60.72, -135.05},  // Whitehorse
};

// The names hold ASCII only; a localised standard name simply finds nothing.
bool SameName(const WCHAR* wide, const char* narrow) {
  for (; *narrow != '\0'; ++wide, ++narrow) {
    if (*wide != WCHAR(*narrow)) return false;
  }
  return *wide == 0;
}

// The zone's registry key name, which Windows does not translate (Vista and later); else the
// standard name, which is the same on English systems.
void LocalZoneName(WCHAR* name, size_t size) {
  using DynamicZoneQuery = DWORD(WINAPI*)(PDYNAMIC_TIME_ZONE_INFORMATION);
  auto query = reinterpret_cast<DynamicZoneQuery>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetDynamicTimeZoneInformation")));
  DYNAMIC_TIME_ZONE_INFORMATION dynamic{};
  if (query != nullptr && query(&dynamic) != TIME_ZONE_ID_INVALID && dynamic.TimeZoneKeyName[0] != 0) {
    wcsncpy(name, dynamic.TimeZoneKeyName, size - 1);
  } else {
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    wcsncpy(name, zone.StandardName, size - 1);
  }
  name[size - 1] = 0;
}

}  // namespace

TimeZonePlace LocalTimeZonePlace() {
  TimeZonePlace place{};
  WCHAR name[128] = {};
  LocalZoneName(name, sizeof name / sizeof name[0]);
  WideCharToMultiByte(CP_UTF8, 0, name, -1, place.zone, sizeof place.zone, nullptr, nullptr);
  for (const NamedPlace& known : kZonePlaces) {
    if (!SameName(name, known.name)) continue;
    place.latitude = known.latitude;
    place.longitude = known.longitude;
    place.found = true;
    break;
  }
  return place;
}
