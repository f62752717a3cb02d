// A phase's record times as the record, the metrics and the report's
// latency lines give them.
#pragma once

#include <optional>

#include "report/record.h"

namespace disktest {

// Test n's write or read phase: only the device mode takes record times,
// and only a measured phase's are whole (and published by the test's end).
std::optional<report::LatencyRecord> PhaseLatencyRecord(int n, bool read, bool measured);

}  // namespace disktest
