// The device mode's record times: the histogram against a sorted list of
// the same times, the report's line of them, and the progress line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "disktest/latency.h"
#include "disktest/progress.h"
#include "report/latency_line.h"

namespace {

using disktest::LatencyHistogram;

// Every bucket holds exactly the times from its low to its high, the
// buckets follow one another without a gap, and none is wider than
// 1/128 of its low (one ns wide below 256 ns).
TEST(LatencyHistogram, BucketsTileTheRangeWithinTheirShare) {
  for (int slot = LatencyHistogram::kFirstSlot;
       slot < LatencyHistogram::kFirstSlot + LatencyHistogram::kSlots; ++slot) {
    std::uint64_t low = disktest::LatencySlotLow(slot), high = disktest::LatencySlotHigh(slot);
    ASSERT_LT(low, high) << slot;
    EXPECT_EQ(disktest::LatencySlot(low), slot);
    EXPECT_EQ(disktest::LatencySlot(high - 1), slot);
    EXPECT_EQ(disktest::LatencySlot(high), slot + 1);
    EXPECT_TRUE(high - low == 1 || (high - low) * 128 <= low) << slot;
  }
  EXPECT_LE(disktest::LatencySlotLow(LatencyHistogram::kFirstSlot), LatencyHistogram::kLowest);
  EXPECT_GT(disktest::LatencySlotHigh(LatencyHistogram::kFirstSlot + LatencyHistogram::kSlots - 1),
            LatencyHistogram::kHighest);
}

// The time of rank ceil(share x count) in a sorted list: what a percentile
// stands for.
std::uint64_t Reference(std::vector<std::uint64_t> sorted, double share) {
  std::size_t rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// Percentiles within 1 % of the sorted reference for distributions of
// every shape in the range; count, sum, least and greatest exact; the
// buckets' counts add up to the count.
TEST(LatencyHistogram, PercentilesAgreeWithASortedReference) {
  std::mt19937_64 random(18);
  auto draw = [&](auto distribution, int n) {
    std::vector<std::uint64_t> v;
    for (int i = 0; i < n; ++i) {
      double x = distribution(random);
      v.push_back(static_cast<std::uint64_t>(std::clamp(x, 100.0, 1e11)));
    }
    return v;
  };
  const struct {
    const char* what;
    std::vector<std::uint64_t> times;
  } cases[] = {
      {"one record", {142'000}},
      {"all the same", std::vector<std::uint64_t>(3000, 1'000'000)},
      {"at the ends of the range", {100, 100, 99'999'999'999ull, 100'000'000'000ull}},
      {"around the 256 ns seam", {250, 254, 255, 256, 257, 258, 300, 511, 512, 513}},
      {"uniform, cached writes", draw(std::uniform_real_distribution<double>(400, 1200), 3000)},
      {"exponential, a device", draw(std::exponential_distribution<double>(1 / 150'000.0), 2000)},
      {"log-normal over decades", draw(std::lognormal_distribution<double>(12, 2.5), 1000)},
      {"two modes: cache and device",
       [&] {
         auto fast = draw(std::normal_distribution<double>(700, 50), 2900);
         auto slow = draw(std::normal_distribution<double>(5'000'000, 400'000), 100);
         fast.insert(fast.end(), slow.begin(), slow.end());
         std::shuffle(fast.begin(), fast.end(), random);
         return fast;
       }()},
      {"a rare long stall",
       [&] {
         auto v = draw(std::normal_distribution<double>(90'000, 5'000), 299);
         v.push_back(30'000'000'000ull);
         return v;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LatencyHistogram h;
    std::uint64_t sum = 0;
    for (std::uint64_t t : c.times) {
      h.Add(t);
      sum += t;
    }
    std::vector<std::uint64_t> sorted = c.times;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(h.count(), sorted.size());
    EXPECT_EQ(h.sum(), sum);
    EXPECT_EQ(h.min(), sorted.front());
    EXPECT_EQ(h.max(), sorted.back());
    EXPECT_EQ(h.Mean(), (sum + sorted.size() / 2) / sorted.size());
    for (double share : {0.0, 0.01, 0.25, 0.5, 0.9, 0.99, 0.999, 1.0}) {
      double want = static_cast<double>(Reference(sorted, share));
      EXPECT_NEAR(static_cast<double>(h.Percentile(share)), want, want * 0.01) << "share " << share;
    }
    EXPECT_EQ(h.Percentile(1.0), sorted.back());
    std::uint64_t counted = 0, last_high = 0;
    h.ForEachBucket([&](std::uint64_t low, std::uint64_t high, std::uint64_t n) {
      EXPECT_GE(low, last_high) << "from the shortest";
      EXPECT_GT(n, 0u) << "only buckets that hold records";
      counted += n;
      last_high = high;
    });
    EXPECT_EQ(counted, sorted.size());
  }
}

// A time outside the range counts in the end bucket; the least and the
// greatest stay exact, and the percentiles keep within them.
TEST(LatencyHistogram, TimesOutsideTheRangeClampIntoTheEndBuckets) {
  LatencyHistogram h;
  for (std::uint64_t t : {0ull, 7ull, 99ull, 150'000'000'000ull, 400'000'000'000ull}) h.Add(t);
  std::vector<std::vector<std::uint64_t>> buckets;
  h.ForEachBucket([&](std::uint64_t low, std::uint64_t high, std::uint64_t n) {
    buckets.push_back({low, high, n});
  });
  ASSERT_EQ(buckets.size(), 2u);
  EXPECT_EQ(buckets[0], (std::vector<std::uint64_t>{100, 101, 3}));
  EXPECT_LE(buckets[1][0], LatencyHistogram::kHighest);
  EXPECT_GT(buckets[1][1], LatencyHistogram::kHighest);
  EXPECT_EQ(buckets[1][2], 2u);
  EXPECT_EQ(h.min(), 0u);
  EXPECT_EQ(h.max(), 400'000'000'000ull);
  EXPECT_EQ(h.Percentile(0), 0u) << "the first rank is the exact least";
  EXPECT_EQ(h.Percentile(0.5), 100u) << "the middle one of the clamped";
  EXPECT_EQ(h.Percentile(1), 400'000'000'000ull);
  EXPECT_EQ(h.sum(), 550'000'000'106ull);
}

TEST(LatencyHistogram, EmptyAndClearedSayNothing) {
  LatencyHistogram h;
  EXPECT_EQ(h.count(), 0u);
  EXPECT_EQ(h.min(), 0u);
  EXPECT_EQ(h.max(), 0u);
  EXPECT_EQ(h.Mean(), 0u);
  EXPECT_EQ(h.Percentile(0.5), 0u);
  h.Add(5000);
  h.Clear();
  EXPECT_EQ(h.count(), 0u);
  int buckets = 0;
  h.ForEachBucket([&](std::uint64_t, std::uint64_t, std::uint64_t) { ++buckets; });
  EXPECT_EQ(buckets, 0);
  h.Add(700);
  EXPECT_EQ(h.min(), 700u) << "the least starts again";
}

// Three significant digits, in the unit the value needs; a value that
// would round to 1000 of a unit is given in the next.
TEST(LatencyLine, TimesInThreeDigitsAndTheirUnit) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 ns"},
      {100, "100 ns"},
      {999, "999 ns"},
      {1'000, "1.00 us"},
      {1'234, "1.23 us"},
      {9'996, "10.0 us"},
      {12'345, "12.3 us"},
      {142'000, "142 us"},
      {999'499, "999 us"},
      {999'500, "1.00 ms"},
      {1'210'000, "1.21 ms"},
      {99'960'000, "100 ms"},
      {2'500'000'000, "2.50 s"},
      {100'000'000'000, "100 s"},
      {4'000'000'000'000, "4000 s"},
  };
  for (const auto& [ns, text] : cases) EXPECT_EQ(report::ShortDuration(ns), text) << ns;
}

// A phase's line: its open, its records' percentiles, its close; for the
// reads also the first read, and what the device delivered to them, said
// as nothing when nothing and as not known when it could not be counted.
TEST(LatencyLine, EachPhaseSaysWhatItsTimesAre) {
  report::LatencyRecord l;
  l.p50_ns = 142'000;
  l.p99_ns = 210'000;
  l.p999_ns = 388'000;
  l.max_ns = 1'210'000;
  l.open_ns = 85'000;
  l.first_ns = 310'000;
  l.close_ns = 912'000;
  EXPECT_EQ(
      report::LatencyLine(false, 1, l),
      "Write times, 1-byte records: create 85.0 us; synchronous writes median 142 us, 99% 210 us, 99.9% "
      "388 us, max 1.21 ms; close 912 us\r\n");
  const std::string read =
      "Read times, 10,000-byte records: open 85.0 us; first read 310 us; reads of a cold file with readahead "
      "median 142 us, 99% 210 us, 99.9% 388 us, max 1.21 ms; close and delete 912 us; ";
  const std::pair<std::optional<std::uint64_t>, const char*> devices[] = {
      {1'003'520, "1,003,520 bytes from the device"},
      {0, "nothing from the device"},
      {std::nullopt, "bytes from the device not known"},
  };
  for (const auto& [bytes, said] : devices) {
    l.device_bytes = bytes;
    EXPECT_EQ(report::LatencyLine(true, 10000, l), read + said + "\r\n");
  }
}

TEST(Progress, TheLineCountsEveryRecordOfBothPhases) {
  EXPECT_EQ(disktest::AllRecords(), 12'800u);
  char line[96];
  disktest::ProgressText(4'210, 12'800, 6'249'000'000, line, sizeof line);
  EXPECT_STREQ(line, "synchronous writes, cold reads: 4,210 of 12,800 records, 6.2 s");
  disktest::ProgressText(0, 12'800, 0, line, sizeof line);
  EXPECT_STREQ(line, "synchronous writes, cold reads: 0 of 12,800 records, 0.0 s");
  disktest::ProgressText(1'000'000, 1'000'000, 61'950'000'000, line, sizeof line);
  EXPECT_STREQ(line, "synchronous writes, cold reads: 1,000,000 of 1,000,000 records, 62.0 s");
}

}  // namespace
