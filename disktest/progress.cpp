/*
 * Keeps a count of records done for each test and builds the progress line from the totals. A
 * worker stores into its own counter through the reference RecordsDone gives, while the sum is
 * read with relaxed loads: it may mix slightly different moments, which suits a display but not a
 * test for the end.
 */
#include "disktest/progress.h"

#include <cstdio>

#include "disktest/test_setup.h"
#include "report/texts.h"

namespace disktest {

namespace {

// Each on a line of its own: a worker's stores must not slow another's.
struct alignas(64) Counter {
  std::atomic<std::uint32_t> value{0};
};
Counter records_done[kTestCount];

// "12,800": digits in groups of three.
int Grouped(std::uint32_t value, char* out, std::size_t size) {
  if (value < 1000) return std::snprintf(out, size, "%u", value);
  int n = Grouped(value / 1000, out, size);
  // Stops on an error or a full buffer; otherwise size - n below would wrap round to a huge size.
  if (n < 0 || static_cast<std::size_t>(n) >= size) return n;
  // 12800 first writes "12" through the recursion, then ",800"; the zero padding makes 4007
  // "4,007".
  int m = std::snprintf(out + n, size - n, ",%03u", value % 1000);
  return m < 0 ? m : n + m;
}

}  // namespace

const char* ModeHint() { return drive_in_memory ? report::kInMemoryText.bytes : kDeviceModeHint; }

std::atomic<std::uint32_t>& RecordsDone(int n) { return records_done[n].value; }

std::uint32_t AllRecordsDone() {
  std::uint32_t sum = 0;
  for (const Counter& c : records_done) sum += c.value.load(std::memory_order_relaxed);
  return sum;
}

std::uint32_t AllRecords() {
  std::uint32_t sum = 0;
  // Twice, for writes and reads: 2 * (3000 + 2000 + 1000 + 300 + 100) = 12,800.
  for (const TestSetup& t : kTests) sum += 2u * t.record_count;
  return sum;
}

void ClearProgress() {
  for (Counter& c : records_done) c.value.store(0, std::memory_order_relaxed);
}

void ProgressText(std::uint32_t done, std::uint32_t all, std::uint64_t elapsed_ns, char* out,
                  std::size_t size) {
  char done_text[16], all_text[16];
  Grouped(done, done_text, sizeof done_text);
  Grouped(all, all_text, sizeof all_text);
  // Rounds to the nearest tenth: 6,150,000,000 ns gives 62, shown as "6.2".
  unsigned long long tenths = (elapsed_ns + 50'000'000ull) / 100'000'000ull;
  std::snprintf(out, size, "%s: %s of %s records, %llu.%llu s", ModeHint(), done_text, all_text, tenths / 10,
                tenths % 10);
}

}  // namespace disktest
