/*
 * Turns one phase's latency figures into a single line of report text. LatencyLine picks the
 * opening text and format by phase, passes times through ShortDuration and counts through Grouped,
 * then appends MSG02A. Both functions depend on their arguments alone.
 */
#include "report/latency_line.h"

#include <cstdio>

#include "report/grouped.h"
#include "report/texts.h"

namespace report {

std::string ShortDuration(std::uint64_t ns) {
  static constexpr const char* kUnits[] = {"ns", "us", "ms", "s"};
  double value = static_cast<double>(ns);
  int unit = 0;
  // A value that would round to 1000 of its unit is shown in the next.
  while (unit < 3 && value >= 999.5) {
    // 1,210,000 ns is divided twice and gives "1.21 ms"; 999,500 ns reaches 999.5 us, is divided
    // once more and prints "1.00 ms". Seconds are the last unit, so long times stay there.
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  // The limits allow for rounding: 99.96 would print as "100.0" with one decimal, so it gets none.
  // Nanoseconds are whole and never need decimals.
  if (unit == 0 || value >= 99.95) std::snprintf(text, sizeof text, "%.0f %s", value, kUnits[unit]);
  else if (value >= 9.995) std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  else std::snprintf(text, sizeof text, "%.2f %s", value, kUnits[unit]);
  return text;
}

std::string LatencyLine(bool read, unsigned record_size, const LatencyRecord& l) {
  const Text start = read ? kReadTimesText : kWriteTimesText;
  std::string line(start.bytes, start.count);
  // The size as the tables give it: "10,000".
  std::string size = Grouped(std::uint64_t{record_size});
  char text[400];
  if (read) {
    char device[64];
    // A missing count and a count of zero get different texts, so presence is tested before the
    // value is read.
    if (!l.device_bytes) std::snprintf(device, sizeof device, "%s", kDeviceNotKnownText);
    else if (*l.device_bytes == 0) std::snprintf(device, sizeof device, "%s", kNothingFromDeviceText);
    else std::snprintf(device, sizeof device, kFromDeviceFormat, Grouped(*l.device_bytes).c_str());
    // The arguments must follow the order of the format's fields. The temporary strings live until
    // the call returns, which keeps their c_str() pointers valid.
    std::snprintf(text, sizeof text, kReadTimesFormat, size.c_str(), ShortDuration(l.open_ns).c_str(),
                  ShortDuration(l.first_ns).c_str(), ShortDuration(l.p50_ns).c_str(),
                  ShortDuration(l.p99_ns).c_str(), ShortDuration(l.p999_ns).c_str(),
                  ShortDuration(l.max_ns).c_str(), ShortDuration(l.close_ns).c_str(), device);
  } else {
    std::snprintf(text, sizeof text, kWriteTimesFormat, size.c_str(), ShortDuration(l.open_ns).c_str(),
                  ShortDuration(l.p50_ns).c_str(), ShortDuration(l.p99_ns).c_str(),
                  ShortDuration(l.p999_ns).c_str(), ShortDuration(l.max_ns).c_str(),
                  ShortDuration(l.close_ns).c_str());
  }
  return line.append(text).append(MSG02A.bytes, MSG02A.count);
}

}  // namespace report
