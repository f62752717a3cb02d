// A record's start, both ways: ISO 8601 with its zone's offset
// ("2026-12-22T18:05:31+01:00", or "Z") to seconds since 1970 and back,
// in the proleptic Gregorian calendar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace history {

// Seconds since 1970 (UTC) of the text; false when it is not such a time.
// The offset in minutes, and whether it was "Z", into the last two.
bool ParseIsoTime(std::string_view text, std::int64_t* seconds, int* offset_minutes = nullptr,
                  bool* utc = nullptr);

// Seconds since 1970 (UTC) of a date and time in the local time zone,
// converted by arithmetic: the zone is read once, and its offset looked up
// once an hour of local time (with a small cache per thread). False when
// the date is no date.
bool LocalSeconds(int year, int month, int day, int hour, int minute, int second, std::int64_t* seconds);

// Room for the text of a time, for it to be made without an allocation.
using TimeRoom = char[32];

// The text of a time at an offset (minutes east of UTC); "Z" for it when
// utc. Made in room.
std::string_view IsoTime(std::int64_t seconds, int offset_minutes, bool utc, TimeRoom& room);

}  // namespace history
