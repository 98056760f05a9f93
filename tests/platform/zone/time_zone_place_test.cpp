// Where the time zone says the saver runs (the tz tables that tzdata installs), and the wall
// clock a run can be given.
#include "time_zone_place.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include "record.h"
#include "support/temp_files.h"

namespace {

TimeZonePlace PlaceOf(const char* tz) {
  ScopedEnv zone("TZ", tz);
  return LocalTimeZonePlace();
}

}  // namespace

TEST(TimeZonePlace, NamesPathsAndLinksFindTheirZonesCoordinates) {
  for (const char* tz : {"Europe/Berlin", ":Europe/Berlin", "/usr/share/zoneinfo/right/Europe/Berlin"}) {
    TimeZonePlace berlin = PlaceOf(tz);
    ASSERT_TRUE(berlin.found) << tz;
    EXPECT_STREQ(berlin.zone, "Europe/Berlin");
    EXPECT_NEAR(berlin.latitude, 52.5, 1e-9);  // +5230+01322
    EXPECT_NEAR(berlin.longitude, 13.0 + 22.0 / 60.0, 1e-9);
  }
  // Seconds in the coordinates, and a western longitude (+404251-0740023).
  TimeZonePlace newYork = PlaceOf("US/Eastern");  // a link the tables do not list
  ASSERT_TRUE(newYork.found);
  EXPECT_NEAR(newYork.latitude, 40 + 42 / 60.0 + 51 / 3600.0, 1e-9);
  EXPECT_NEAR(newYork.longitude, -(74 + 0 / 60.0 + 23 / 3600.0), 1e-9);
  // A link with a place of its own in zone.tab keeps it.
  EXPECT_NEAR(PlaceOf("Arctic/Longyearbyen").latitude, 78.0, 1e-9);
}

// TZ=":/etc/localtime" and other paths name the zone file the C library reads, through any links.
TEST(TimeZonePlace, APathInTzNamesTheZoneItsLinksLeadTo) {
  TempDir dir;
  std::string second = dir.File("second");
  ASSERT_EQ(symlink("/usr/share/zoneinfo/Europe/Berlin", second.c_str()), 0);
  ASSERT_EQ(symlink("second", dir.File("localtime").c_str()), 0);  // relative, two links deep
  for (std::string tz : {":" + dir.File("localtime"), dir.File("localtime"), ":" + second}) {
    TimeZonePlace berlin = PlaceOf(tz.c_str());
    ASSERT_TRUE(berlin.found) << tz;
    EXPECT_STREQ(berlin.zone, "Europe/Berlin");
    EXPECT_NEAR(berlin.latitude, 52.5, 1e-9);
  }
  // The system's own link names the zone the system is set to, as the C library reads it.
  char target[4096] = {};
  if (readlink("/etc/localtime", target, sizeof target - 1) > 0 && std::strstr(target, "zoneinfo/") != nullptr) {
    std::string name = std::strstr(target, "zoneinfo/") + 9;
    EXPECT_EQ(PlaceOf(":/etc/localtime").zone, name);
  }
}

TEST(TimeZonePlace, ZonesThatStandForNoPlaceFindNone) {
  for (const char* tz : {"UTC", "Etc/GMT+5", "", "CET-1CEST,M3.5.0,M10.5.0/3", "../../etc/passwd",
                         "Europe/Atlantis"}) {
    EXPECT_FALSE(PlaceOf(tz).found) << tz;
  }
  EXPECT_STREQ(PlaceOf("Etc/GMT+5").zone, "Etc/GMT+5");
}

TEST(TimeZonePlace, OddTableLinesAreSkipped) {
  TempDir dir;
  WriteTextFile(dir.File("zone1970.tab"),
                "# comment\tline\n"
                "XX\t+5230\tBroken/Short\n"
                "XX\t+52x0+01322\tBroken/Digits\n"
                "XX\n"
                "XX\t-3352+15113\tSouth/East\tcomment\n");
  ScopedEnv tzdir("TZDIR", dir.Path().c_str());
  EXPECT_FALSE(PlaceOf("Broken/Short").found);
  EXPECT_FALSE(PlaceOf("Broken/Digits").found);
  TimeZonePlace southEast = PlaceOf("South/East");
  ASSERT_TRUE(southEast.found);
  EXPECT_NEAR(southEast.latitude, -(33 + 52 / 60.0), 1e-9);
  EXPECT_NEAR(southEast.longitude, 151 + 13 / 60.0, 1e-9);
}

static void CheckWallClockInBerlin() {
  ScopedEnv zone("TZ", "Europe/Berlin");
  tzset();
  {
    ScopedEnv wall("VESPERGLEN_WALL_CLOCK", "2026-06-21 21:25");
    SYSTEMTIME local, utc;
    GetLocalTime(&local);
    GetSystemTime(&utc);
    EXPECT_EQ(local.wHour, 21);
    EXPECT_EQ(local.wMinute, 25);
    EXPECT_EQ(utc.wHour, 19);  // summer time, two hours ahead
    EXPECT_EQ(utc.wDay, 21);
    EXPECT_EQ(utc.wMonth, 6);
  }
  for (const char* bad : {"21:25", "2026-13-01 10:00", "2026-06-21 10:00 tomorrow", "2026-06-21_10:00"}) {
    ScopedEnv wall("VESPERGLEN_WALL_CLOCK", bad);
    tm start{};
    EXPECT_FALSE(WallClockStart(&start)) << bad;
  }
  ScopedEnv seconds("VESPERGLEN_WALL_CLOCK", "2026-12-21T07:05:09");
  tm start{};
  ASSERT_TRUE(WallClockStart(&start));
  EXPECT_EQ(start.tm_sec, 9);
  EXPECT_EQ(start.tm_mon, 11);
}

TEST(WallClock, ARunStartsAtTheGivenLocalTimeAndItsUtcFollows) {
  CheckWallClockInBerlin();
  tzset();  // the zone of the other tests again
}
