/*
 * Turns the times of a record-latency summary into one line of report text. LatencyLine picks the
 * opening words by phase, groups the record size and passes each of the four times through
 * ShortDuration, which picks a unit for each on its own.
 */
#include "report/latency_line.h"

#include <cstdio>

#include "report/texts.h"

namespace report {

std::string ShortDuration(std::uint64_t ns) {
  static constexpr const char* kUnits[] = {"ns", "us", "ms", "s"};
  double value = static_cast<double>(ns);
  // Seconds are the last unit, so longer times just grow in seconds.
  int unit = 0;
  // A value that would round to 1000 of its unit is shown in the next.
  while (unit < 3 && value >= 999.5) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  // Each limit is where rounding would add a digit: 99.95 would print as "100.0", 9.995 as
  // "10.00". So 999,600 ns becomes 0.9996 ms and prints as "1.00 ms". Plain nanoseconds are whole
  // and get no decimals.
  if (unit == 0 || value >= 99.95) std::snprintf(text, sizeof text, "%.0f %s", value, kUnits[unit]);
  else if (value >= 9.995) std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  else std::snprintf(text, sizeof text, "%.2f %s", value, kUnits[unit]);
  return text;
}

std::string LatencyLine(bool read, unsigned record_size, const LatencyRecord& l) {
  // The size as the tables give it: "10,000".
  char size[16];
  // The padding to three digits keeps inner zeros: 1005 gives "1,005", not "1,5".
  if (record_size >= 1000)
    std::snprintf(size, sizeof size, "%u,%03u", record_size / 1000, record_size % 1000);
  else std::snprintf(size, sizeof size, "%u", record_size);
  const Text start = read ? kReadLatencyText : kWriteLatencyText;
  char text[160];
  std::snprintf(text, sizeof text, "%.*s%s-byte records: median %s, 99%% %s, 99.9%% %s, max %s\r\n",
                static_cast<int>(start.count), start.bytes, size, ShortDuration(l.p50_ns).c_str(),
                ShortDuration(l.p99_ns).c_str(), ShortDuration(l.p999_ns).c_str(),
                ShortDuration(l.max_ns).c_str());
  return text;
}

}  // namespace report
