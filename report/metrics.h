// The run for a monitoring system: the Prometheus text exposition format
// (version 0.0.4), in a file that the node exporter's textfile collector
// reads at every scrape and so must never find half written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "report/record.h"

namespace report {

// The families of the run's figures, times, status, start and end, and an
// info metric of what was run where: nothing but the values given, no
// sample timestamps, ending with a line end. A value the run did not
// measure has no sample, and a family with none is left out.
std::string MetricsText(const RunRecord& run);

// Puts the text in place of the file at path (a link's file, where a link
// is): written in full to a new file beside it, flushed to the device,
// then renamed over it; or "-", standard output. On any failure the new
// file is removed and the old one left as it was. Returns 0 or the code
// of the call that failed, and then puts "FILE: reason" into why.
std::uint16_t WriteMetrics(const char* path, const RunRecord& run, char* why, std::size_t size);
// The same by a verdict already made (report::JudgeOutput, kWhole).
std::uint16_t WriteMetrics(const char* path, const os::OutputPlan& plan, const RunRecord& run, char* why,
                           std::size_t size);

}  // namespace report
