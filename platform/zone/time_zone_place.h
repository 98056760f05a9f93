// The place the local time zone stands for, read from the system's own time-zone data, so the
// saver knows roughly where on earth it runs without asking anyone. Linux reads the zone's
// coordinates from the time-zone tables; Windows maps the zone's standard name through a table
// of its own.
#pragma once

struct TimeZonePlace {
  char zone[64];     // the zone as the system names it, for messages; may be empty
  double latitude;   // degrees, north positive
  double longitude;  // degrees, east positive
  bool found;        // false for zones that stand for no place (UTC, Etc/GMT+5) or unknown ones
};

TimeZonePlace LocalTimeZonePlace();
