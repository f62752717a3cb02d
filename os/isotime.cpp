// Local time as ISO 8601 with the zone's offset.
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "os/backend.h"
#include "os/sysinfo.h"

namespace os {

std::string IsoLocalTime(std::int64_t epoch) {
  ::tzset();  // the zone as the environment says now, not as it said first
  time_t t = static_cast<time_t>(epoch);
  tm local{};
  if (!::localtime_r(&t, &local)) return "";
  long offset = local.tm_gmtoff;
  char sign = offset < 0 ? '-' : '+';
  long minutes = std::labs(offset) / 60;
  char text[64];
  int n = std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                        static_cast<long long>(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour, local.tm_min, local.tm_sec, sign, minutes / 60, minutes % 60);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) return "";
  return text;
}

std::int64_t SecondsNow() { return CurrentBackend().seconds1970(); }

}  // namespace os
