/*
 * Keeps each disk test's write and read times and reads percentiles from their histograms. A
 * test's entry is reached through the references handed out here. Nothing locks, so ClearLatencies
 * must run while no worker is writing.
 */
#include "disktest/latency.h"

#include <cmath>

#include "disktest/test_setup.h"

namespace disktest {

static_assert(LatencySlotLow(LatencySlot(kLatencyHighest)) <= kLatencyHighest &&
              kLatencyHighest < LatencySlotHigh(LatencySlot(kLatencyHighest)));
// The seam between widths: slot 255 is 1 ns wide, slot 256 covers 256 and 257.
static_assert(LatencySlot(255) + 1 == LatencySlot(256) && LatencySlotLow(LatencySlot(256)) == 256 &&
              LatencySlotHigh(LatencySlot(256)) == 258);

namespace {

// Each worker's pair on lines of their own.
struct alignas(64) PhaseLatencies {
  LatencyHistogram write, read;
  PhaseTimes write_times, read_times;
  DeviceReads device;
};
PhaseLatencies latencies[kTestCount];

}  // namespace

// An empty one is left untouched: its pages need not be written at all.
void LatencyHistogram::Clear() {
  if (count_ != 0) *this = LatencyHistogram{};
}

std::uint64_t LatencyHistogram::Percentile(double share) const {
  if (count_ == 0) return 0;
  double wanted = std::ceil(share * static_cast<double>(count_));
  // Ranks count from 1: a share of 0.99 of 250 records gives 247.5, so rank 248.
  std::uint64_t rank = wanted < 1                             ? 1
                       : wanted > static_cast<double>(count_) ? count_
                                                              : static_cast<std::uint64_t>(wanted);
  // The first and the last record are known exactly.
  const std::uint64_t least = ~not_min_;
  if (rank == 1) return least;
  if (rank == count_) return max_;
  std::uint64_t seen = 0;
  for (int i = 0; i < kSlots; ++i) {
    seen += counts_[i];
    if (seen < rank) continue;
    std::uint64_t low = LatencySlotLow(i + kFirstSlot), high = LatencySlotHigh(i + kFirstSlot);
    // The last whole ns is high - 1: from 1024 to 1032 the middle is 1027, and a 1 ns bucket gives
    // its own time.
    std::uint64_t middle = low + (high - 1 - low) / 2;
    // End buckets also hold times out of range: with all records at 40 to 60 ns, the bucket's 100
    // becomes 60.
    return middle < least ? least : middle > max_ ? max_ : middle;
  }
  return max_;
}

LatencyHistogram& PhaseLatency(int n, bool read) { return read ? latencies[n].read : latencies[n].write; }

PhaseTimes& PhaseTimesOf(int n, bool read) {
  return read ? latencies[n].read_times : latencies[n].write_times;
}

DeviceReads& DeviceReadsOf(int n) { return latencies[n].device; }

void ClearLatencies() {
  for (PhaseLatencies& p : latencies) {
    p.write.Clear();
    p.read.Clear();
    p.write_times = p.read_times = PhaseTimes{};
    p.device = DeviceReads{};
  }
}

}  // namespace disktest
