#include "disktest/latency_record.h"

#include "disktest/latency.h"
#include "disktest/test_setup.h"

namespace disktest {

namespace {

report::LatencyRecord LatencyOf(const LatencyHistogram& h) {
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
  return l;
}

}  // namespace

std::optional<report::LatencyRecord> PhaseLatencyRecord(int n, bool read, bool measured) {
  if (!device_mode || !measured) return std::nullopt;
  return LatencyOf(PhaseLatency(n, read));
}

}  // namespace disktest
