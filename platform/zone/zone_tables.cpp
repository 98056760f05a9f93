// Linux: the zone named by TZ (a name, or the path of a zone file) or by /etc/localtime, looked
// up in the tz database's tables (zone1970.tab, then zone.tab, which also lists the zones that
// are links today).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "time_zone_place.h"

namespace {

std::string ZoneInfoDir() {
  const char* dir = std::getenv("TZDIR");
  return dir != nullptr && dir[0] != '\0' ? dir : "/usr/share/zoneinfo";
}

// "/usr/share/zoneinfo/posix/Europe/Berlin" -> "Europe/Berlin"; a path elsewhere names nothing.
std::string NameUnderZoneInfo(const std::string& path) {
  size_t at = path.rfind("zoneinfo/");
  if (at == std::string::npos) return "";
  std::string name = path.substr(at + 9);
  for (const char* prefix : {"posix/", "right/"}) {
    if (name.rfind(prefix, 0) == 0) name.erase(0, std::strlen(prefix));
  }
  return name;
}

std::string FirstLine(const char* path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// The zone a zone file stands for, as the C library reads it: by where the path lies under a
// zoneinfo folder, else by where its links lead; the system's own file, when copied rather than
// linked, by the name Debian keeps beside it.
std::string ZoneOfFile(const std::string& path) {
  std::string name = NameUnderZoneInfo(path);
  if (!name.empty()) return name;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return "";
  name = NameUnderZoneInfo(resolved);
  if (!name.empty()) return name;
  char system[PATH_MAX];
  if (realpath("/etc/localtime", system) != nullptr && std::strcmp(resolved, system) == 0) {
    return FirstLine("/etc/timezone");
  }
  return "";
}

std::string LocalZoneName() {
  const char* tz = std::getenv("TZ");
  if (tz == nullptr) return ZoneOfFile("/etc/localtime");
  if (tz[0] == ':') ++tz;
  if (tz[0] == '\0') return "UTC";
  return tz[0] == '/' ? ZoneOfFile(tz) : tz;
}

// "+5230" or "+523000" -> 52.5; the sign stands first, then two or three digits of degrees.
bool ParseAngle(const std::string& text, int degreeDigits, double* angle) {
  size_t digits = text.size() - 1;
  if (text.size() < 2 || (text[0] != '+' && text[0] != '-') ||
      (digits != size_t(degreeDigits) + 2 && digits != size_t(degreeDigits) + 4) ||
      text.find_first_not_of("0123456789", 1) != std::string::npos) {
    return false;
  }
  double value = std::stoi(text.substr(1, size_t(degreeDigits))) +
                 std::stoi(text.substr(size_t(degreeDigits) + 1, 2)) / 60.0;
  if (digits == size_t(degreeDigits) + 4) value += std::stoi(text.substr(size_t(degreeDigits) + 3, 2)) / 3600.0;
  *angle = text[0] == '-' ? -value : value;
  return true;
}

// "+5230+01322": latitude then longitude.
bool ParseCoordinates(const std::string& text, TimeZonePlace* place) {
  size_t split = text.find_first_of("+-", 1);
  return split != std::string::npos &&
         ParseAngle(text.substr(0, split), 2, &place->latitude) &&
         ParseAngle(text.substr(split), 3, &place->longitude);
}

bool FindInTable(const std::string& table, const std::string& name, TimeZonePlace* place) {
  std::ifstream file(table);
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t first = line.find('\t');
    size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) continue;
    size_t end = line.find('\t', second + 1);
    if (line.compare(second + 1, end == std::string::npos ? end : end - second - 1, name) != 0) continue;
    return ParseCoordinates(line.substr(first + 1, second - first - 1), place);
  }
  return false;
}

bool FindInTables(const std::string& name, TimeZonePlace* place) {
  std::string dir = ZoneInfoDir();
  return !name.empty() && (FindInTable(dir + "/zone1970.tab", name, place) ||
                           FindInTable(dir + "/zone.tab", name, place));
}

}  // namespace

TimeZonePlace LocalTimeZonePlace() {
  TimeZonePlace place{};
  std::string name = LocalZoneName();
  std::snprintf(place.zone, sizeof place.zone, "%s", name.c_str());
  place.found = FindInTables(name, &place);
  if (!place.found && !name.empty() && name.find("..") == std::string::npos) {
    // An old name the tables no longer list (US/Eastern) is a link to the zone that replaced it.
    char dir[PATH_MAX], resolved[PATH_MAX];
    if (realpath(ZoneInfoDir().c_str(), dir) != nullptr &&
        realpath((ZoneInfoDir() + "/" + name).c_str(), resolved) != nullptr &&
        std::strncmp(resolved, dir, std::strlen(dir)) == 0 && resolved[std::strlen(dir)] == '/') {
      place.found = FindInTables(resolved + std::strlen(dir) + 1, &place);
    }
  }
  return place;
}
