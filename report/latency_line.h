// The report's lines of a --sync run's phase times, one per test and phase
// after its "Mode:" line:
//   Write times, 1-byte records: create 85.0 us; synchronous writes median
//   142 us, 99% 210 us, 99.9% 388 us, max 1.21 ms; close 12.0 us
//   Read times, 1-byte records: open 20.0 us; first read 310 us; reads of a
//   cold file with readahead median 1.35 us, ...; close and delete 912 us;
//   4,096 bytes from the device
// (each on one line).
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
