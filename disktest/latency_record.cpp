/*
 * Turns one phase's histogram and its separate open, first-record and close times into a record
 * for the report, or gives nothing when no such times were taken.
 */
#include "disktest/latency_record.h"

#include "disktest/latency.h"
#include "disktest/test_setup.h"

namespace disktest {

namespace {

report::LatencyRecord LatencyOf(const LatencyHistogram& h, const PhaseTimes& times) {
  report::LatencyRecord l;
  l.count = h.count();
  l.min_ns = h.min();
  l.mean_ns = h.Mean();
  l.sum_ns = h.sum();
  l.p50_ns = h.Percentile(0.5);
  l.p90_ns = h.Percentile(0.9);
  l.p99_ns = h.Percentile(0.99);
  l.p999_ns = h.Percentile(0.999);
  l.max_ns = h.max();
  h.ForEachBucket([&](std::uint64_t low, std::uint64_t high, std::uint64_t count) {
    l.buckets.push_back({low, high, count});
  });
  l.open_ns = times.open_ns;
  l.first_ns = times.first_ns;
  l.close_ns = times.close_ns;
  return l;
}

}  // namespace

std::optional<report::LatencyRecord> PhaseLatencyRecord(int n, bool read, bool measured) {
  // Callers here take measured from Outcome, whose acquire load sees the test's end, so the
  // worker's figures are complete before they are read.
  if (!device_mode || !measured) return std::nullopt;
  report::LatencyRecord l = LatencyOf(PhaseLatency(n, read), PhaseTimesOf(n, read));
  if (read && DeviceReadsOf(n).known) l.device_bytes = DeviceReadsOf(n).bytes;
  return l;
}

}  // namespace disktest
