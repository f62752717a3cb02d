// The one run the tests build their records from: a complete run of
// distinct values, filled in by hand, each test changing what it is about.
#pragma once

#include <cstdint>

#include "report/record.h"

namespace vtest {

report::RunRecord SampleRun();

// A date and time on this machine's clock (its local zone) in seconds
// since 1970, as a record's start has them: for a record of the same run
// as a report, whose fields give the local date and time.
std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second);

}  // namespace vtest
