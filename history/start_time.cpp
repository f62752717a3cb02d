#include "history/start_time.h"

#include <ctime>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace history {

namespace {

bool Digits(std::string_view s, std::size_t at, std::size_t n, int* value) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *value = v;
  return true;
}

// Days since 1970-01-01 of a date.
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// The date of a day counted from 1970-01-01 (DaysFromCivil's inverse).
void CivilFromDays(std::int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2));
}

char* PutDigits(char* s, int value, int digits) {
  for (int i = digits - 1; i >= 0; --i, value /= 10) s[i] = static_cast<char>('0' + value % 10);
  return s + digits;
}

// The zone's offset (seconds east of UTC) at a time.
long OffsetAt(std::int64_t t) {
  std::time_t at = static_cast<std::time_t>(t);
  std::tm tm{};
  if (!::localtime_r(&at, &tm)) return 0;
  return tm.tm_gmtoff;
}

// The offset of a local time given as if it were UTC: the one that gives
// back a time with that offset; in a gap (a local time the clocks skip),
// the offset before it, as the hour is read by people who did not move
// their clock yet.
long LocalOffset(std::int64_t local) {
  long before = OffsetAt(local - 86400);
  long guess = OffsetAt(local - before);
  if (OffsetAt(local - guess) == guess) return guess;
  return before;
}

}  // namespace

bool LocalSeconds(int year, int month, int day, int hour, int minute, int second, std::int64_t* seconds) {
  static std::once_flag zone_read;
  std::call_once(zone_read, [] { ::tzset(); });
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  const std::int64_t days = DaysFromCivil(year, month, day);
  const std::int64_t local = days * 86400 + hour * 3600 + minute * 60 + second;
  // Most days keep one offset from start to end; the two a year that
  // change it are looked up by the hour.
  struct Day {
    std::int64_t day = INT64_MIN;
    long start = 0, end = 0;
  };
  constexpr std::size_t kDays = 4096;
  thread_local Day cache[kDays];
  Day& e = cache[static_cast<std::uint64_t>(days) % kDays];
  if (e.day != days) {
    // Looked up once a day for every thread: the zone's look-up takes a
    // lock of the C library's.
    static std::mutex mutex;
    static std::unordered_map<std::int64_t, std::pair<long, long>> known;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = known.find(days);
    if (found == known.end())
      found =
          known.emplace(days, std::pair(LocalOffset(days * 86400), LocalOffset(days * 86400 + 86399))).first;
    e.day = days;
    e.start = found->second.first;
    e.end = found->second.second;
  }
  long offset = e.start == e.end ? e.start : LocalOffset(local - local % 3600);
  *seconds = local - offset;
  return true;
}

bool ParseIsoTime(std::string_view s, std::int64_t* seconds, int* offset_minutes, bool* utc) {
  int y, mo, d, h, mi, se;
  if (s.size() < 20 || !Digits(s, 0, 4, &y) || s[4] != '-' || !Digits(s, 5, 2, &mo) || s[7] != '-' ||
      !Digits(s, 8, 2, &d) || s[10] != 'T' || !Digits(s, 11, 2, &h) || s[13] != ':' ||
      !Digits(s, 14, 2, &mi) || s[16] != ':' || !Digits(s, 17, 2, &se))
    return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return false;
  int offset = 0;
  std::string_view zone = s.substr(19);
  if (zone != "Z") {
    int oh, om;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !Digits(zone, 1, 2, &oh) ||
        zone[3] != ':' || !Digits(zone, 4, 2, &om))
      return false;
    offset = (oh * 60 + om) * 60 * (zone[0] == '-' ? -1 : 1);
  }
  *seconds = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se - offset;
  if (offset_minutes) *offset_minutes = offset / 60;
  if (utc) *utc = zone == "Z";
  return true;
}

std::string_view IsoTime(std::int64_t seconds, int offset_minutes, bool utc, TimeRoom& room) {
  std::int64_t local = seconds + std::int64_t{offset_minutes} * 60;
  std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  auto in_day = static_cast<int>(local - days * 86400);
  int y, m, d;
  CivilFromDays(days, &y, &m, &d);
  char* s = room;
  char* p = PutDigits(s, y, 4);
  *p++ = '-';
  p = PutDigits(p, m, 2);
  *p++ = '-';
  p = PutDigits(p, d, 2);
  *p++ = 'T';
  p = PutDigits(p, in_day / 3600, 2);
  *p++ = ':';
  p = PutDigits(p, in_day / 60 % 60, 2);
  *p++ = ':';
  p = PutDigits(p, in_day % 60, 2);
  if (utc) {
    *p++ = 'Z';
  } else {
    int offset = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    *p++ = offset_minutes < 0 ? '-' : '+';
    p = PutDigits(p, offset / 60, 2);
    *p++ = ':';
    p = PutDigits(p, offset % 60, 2);
  }
  return std::string_view(s, static_cast<std::size_t>(p - s));
}

}  // namespace history
