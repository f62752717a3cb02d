// The report's lines of a --sync run's record times, one per test and
// phase after its "Mode:" line:
//   Write latency, 1-byte records: median 142 us, 99% 210 us, 99.9% 388 us, max 1.21 ms
#pragma once

#include <cstdint>
#include <string>

#include "report/record.h"

namespace report {

// A time in ns with three significant digits in the unit that suits it:
// "388 ns", "1.21 ms", "12.3 s".
std::string ShortDuration(std::uint64_t ns);

// One line, with its line end.
std::string LatencyLine(bool read, unsigned record_size, const LatencyRecord& latency);

}  // namespace report
