#include "history/start_time.h"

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

void PutDigits(std::string& s, int value, int digits) {
  char d[12];
  for (int i = digits - 1; i >= 0; --i, value /= 10) d[i] = static_cast<char>('0' + value % 10);
  s.append(d, static_cast<std::size_t>(digits));
}

}  // namespace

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

std::string IsoTime(std::int64_t seconds, int offset_minutes, bool utc) {
  std::int64_t local = seconds + std::int64_t{offset_minutes} * 60;
  std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  auto in_day = static_cast<int>(local - days * 86400);
  int y, m, d;
  CivilFromDays(days, &y, &m, &d);
  std::string s;
  s.reserve(25);
  PutDigits(s, y, 4);
  s += '-';
  PutDigits(s, m, 2);
  s += '-';
  PutDigits(s, d, 2);
  s += 'T';
  PutDigits(s, in_day / 3600, 2);
  s += ':';
  PutDigits(s, in_day / 60 % 60, 2);
  s += ':';
  PutDigits(s, in_day % 60, 2);
  if (utc) return s + 'Z';
  int offset = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  s += offset_minutes < 0 ? '-' : '+';
  PutDigits(s, offset / 60, 2);
  s += ':';
  PutDigits(s, offset % 60, 2);
  return s;
}

}  // namespace history
