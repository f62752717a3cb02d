// The run for a monitoring system: the Prometheus text exposition format
// (version 0.0.4), in a file that the node exporter's textfile collector
// reads at every scrape and so must never find half written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "report/record.h"

namespace report {

// The bucket bounds of the record times' histograms: one ladder for every
// run and every host, so that a fleet's buckets add up. Four to each octave,
// 2^k x 1, 1.25, 1.5 and 1.75 ns, from 512 ns to 2^36 ns (68.7 s): each is
// a bound of the run's own finer histogram too, whose buckets so fall in
// one of these whole. A percentile read from them is off by at most one
// bucket's width, a quarter of its lower bound.
inline constexpr int kLatencySteps = 4;        // bounds to an octave
inline constexpr int kLatencyLowOctave = 9;    // 2^9 ns: 512 ns
inline constexpr int kLatencyHighOctave = 36;  // 2^36 ns: 68.7 s
inline constexpr int kLatencyBounds = (kLatencyHighOctave - kLatencyLowOctave) * kLatencySteps + 1;
constexpr std::uint64_t LatencyBound(int i) {
  std::uint64_t octave = std::uint64_t{1} << (kLatencyLowOctave + i / kLatencySteps);
  return octave / kLatencySteps * (kLatencySteps + i % kLatencySteps);
}

// The families of the run's figures, times, status, start and end, an info
// metric of what was run where and one of each whole disk under the tested
// drive: nothing but the values given, no sample timestamps, ending with a
// line end. A value the run did not measure has no sample, and a family
// with none is left out.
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
