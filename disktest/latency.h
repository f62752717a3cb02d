// The times of one phase's records in the device mode: a histogram of
// fixed size, filled by the worker with no allocation, whose buckets are
// one nanosecond wide up to 256 ns and 1/128 of their octave above, so
// that a percentile read from it is within 0.4 % of the time it stands
// for. It covers 100 ns to 100 s; a time outside goes to the end bucket,
// while the count, the sum, the least and the greatest stay exact.
#pragma once

#include <bit>
#include <cstdint>

namespace disktest {

// The buckets' layout: 2 x 128 one ns wide, then 128 to each octave.
inline constexpr int kLatencySubBits = 7;
inline constexpr int kLatencySubBuckets = 1 << kLatencySubBits;
inline constexpr std::uint64_t kLatencyLowest = 100;                  // ns
inline constexpr std::uint64_t kLatencyHighest = 100'000'000'000ull;  // ns: 100 s

// The bucket of a time, counted from 0 ns as if there were buckets below
// kLatencyLowest.
constexpr int LatencySlot(std::uint64_t ns) {
  if (ns < 2 * kLatencySubBuckets) return static_cast<int>(ns);
  int octave = 63 - std::countl_zero(ns);
  int shift = octave - kLatencySubBits;
  return 2 * kLatencySubBuckets + (shift - 1) * kLatencySubBuckets +
         static_cast<int>((ns >> shift) - kLatencySubBuckets);
}
// The least time of a bucket, and the least of the next one.
constexpr std::uint64_t LatencySlotLow(int slot) {
  if (slot < 2 * kLatencySubBuckets) return static_cast<std::uint64_t>(slot);
  int above = slot - 2 * kLatencySubBuckets;
  int shift = above / kLatencySubBuckets + 1;
  return static_cast<std::uint64_t>(kLatencySubBuckets + above % kLatencySubBuckets) << shift;
}
constexpr std::uint64_t LatencySlotHigh(int slot) {
  int shift = slot < 2 * kLatencySubBuckets ? 0 : (slot - 2 * kLatencySubBuckets) / kLatencySubBuckets + 1;
  return LatencySlotLow(slot) + (std::uint64_t{1} << shift);
}

class LatencyHistogram {
 public:
  static constexpr std::uint64_t kLowest = kLatencyLowest, kHighest = kLatencyHighest;
  static constexpr int kFirstSlot = LatencySlot(kLowest);
  static constexpr int kSlots = LatencySlot(kHighest) - kFirstSlot + 1;

  // Empty, for a new phase; outside the phase.
  void Clear();

  // One record's time: a few instructions, no call.
  void Add(std::uint64_t ns) {
    ++count_;
    sum_ += ns;
    if (~ns > not_min_) not_min_ = ~ns;
    if (ns > max_) max_ = ns;
    std::uint64_t clamped = ns < kLowest ? kLowest : ns > kHighest ? kHighest : ns;
    ++counts_[LatencySlot(clamped) - kFirstSlot];
  }

  std::uint64_t count() const { return count_; }
  std::uint64_t sum() const { return sum_; }
  std::uint64_t min() const { return count_ ? ~not_min_ : 0; }
  std::uint64_t max() const { return max_; }
  // The mean, rounded to the nearest ns; 0 when empty.
  std::uint64_t Mean() const { return count_ ? (sum_ + count_ / 2) / count_ : 0; }
  // The time below or at which the given share (0 to 1) of the records
  // lie: the middle of the bucket of the record of rank ceil(share x
  // count), kept within the exact least and greatest (which the first and
  // the last rank give); 0 when empty.
  std::uint64_t Percentile(double share) const;

  // The non-empty buckets from the shortest: f(low_ns, high_ns, count)
  // for low_ns <= time < high_ns.
  template <typename F>
  void ForEachBucket(F&& f) const {
    for (int i = 0; i < kSlots; ++i)
      if (counts_[i])
        f(LatencySlotLow(i + kFirstSlot), LatencySlotHigh(i + kFirstSlot), std::uint64_t{counts_[i]});
  }

 private:
  // All zeros when empty (the least time kept as its complement), so that
  // the tests' histograms start in zeroed memory that no start copies.
  std::uint64_t count_ = 0, sum_ = 0;
  std::uint64_t not_min_ = 0, max_ = 0;
  std::uint32_t counts_[kSlots] = {};
};

// A phase's times in the device mode beside its records', in ns: its open
// (the create, in the write phase), the first record's (also in the
// histogram), and its end: the close, and in the read phase the deletion.
// The open, the records and the end add up to the phase's time.
struct PhaseTimes {
  std::uint64_t open_ns = 0, first_ns = 0, close_ns = 0;
};

// What the device delivered to a test's read phase (os::ThreadDeviceReads
// before and after it); not known when either count could not be had.
struct DeviceReads {
  bool known = false;
  std::uint64_t bytes = 0;
};

// Test n's write (read = false) or read phase; filled only in the device
// mode, and to be read once the test has published its end.
LatencyHistogram& PhaseLatency(int n, bool read);
PhaseTimes& PhaseTimesOf(int n, bool read);
DeviceReads& DeviceReadsOf(int n);
// Empties all of them, for a new run.
void ClearLatencies();

}  // namespace disktest
