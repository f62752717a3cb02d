#include "disktest/disktest.h"

#include <chrono>

#include "console/notice.h"
#include "disktest/latency.h"
#include "disktest/progress.h"
#include "disktest/report_tables.h"
#include "disktest/status.h"
#include "disktest/tdata.h"
#include "disktest/worker.h"
#include "report/rows.h"

namespace disktest {

static_assert(2 + report::kTestFileNameLength < sizeof TDATA::FNM,
              "room for the drive, the name and its end");

TDATA test_data[kTestCount];
std::uint32_t TIME2, TIME3;
std::uint64_t time2_ns, time3_ns;

void ResetTests() {
  TIME2 = TIME3 = 0;
  time2_ns = time3_ns = 0;
  info_segment = nullptr;
  drive_in_memory = false;
  for (int i = 0; i < kTestCount; ++i) {
    test_data[i] = TDATA{};
    test_data[i].EPT = kWorkers[i];
    // The name the report's failure lines give the file, on drive C until
    // the drive typed is known.
    char* name = test_data[i].FNM;
    name[0] = 'C';
    name[1] = ':';
    report::PutTestFileName(i, name + 2);
    name[2 + report::kTestFileNameLength] = '\0';
  }
  ResetTestStatus();
  ClearRecords();
  ClearLatencies();
  ClearProgress();
}

namespace {

// The tests still running: neither finished nor failed. Both words only
// ever move towards done, so reading them one after the other is enough.
std::uint16_t PendingTests() {
  std::uint16_t running = FLAGA.load(std::memory_order_acquire);
  std::uint16_t failed = failed_tests.load(std::memory_order_acquire);
  return static_cast<std::uint16_t>(running & ~failed);
}

// Asleep until a worker ends, so that the wait takes no processor from
// the workers. A worker that ends after the look at the words has moved
// ended_workers on, and the wait returns at once.
void WaitForWorkers() {
  for (;;) {
    unsigned woken = ended_workers.load(std::memory_order_acquire);
    if (PendingTests() == 0) break;
    ended_workers.wait(woken, std::memory_order_acquire);
  }
}

// The same, waking also every 250 ms to draw on row 25 how far the
// workers have come (a hint: a message standing there wins), and once
// more at their end, so that a line once drawn does not stay behind. Its
// elapsed time is the main thread's own clock, not a stamp: the run's
// readings stay the ones it takes anyway.
void WaitShowingProgress() {
  using Clock = std::chrono::steady_clock;
  constexpr auto kEvery = std::chrono::milliseconds(250);
  const std::uint32_t all = AllRecords();
  const Clock::time_point start = Clock::now();
  auto draw = [&](Clock::time_point now) {
    char line[96];
    ProgressText(
        AllRecordsDone(), all,
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count()),
        line, sizeof line);
    console::ShowHint(line);
  };
  Clock::time_point next = start + kEvery;
  bool drawn = false;
  while (PendingTests() != 0) {
    if (worker_end_signal.try_acquire_until(next)) continue;
    Clock::time_point now = Clock::now();
    next = now + kEvery;
    draw(now);
    drawn = true;
  }
  if (drawn) draw(Clock::now());
}

}  // namespace

void RunDiskTests(const os::GINFOSEG* segment) {
  if (device_mode) console::ShowHint(ModeHint());
  info_segment = segment;  // published to the workers by their starts
  TIME2 = segment->msecs(&time2_ns);
  FLAGA.store(kAllTestBits, std::memory_order_relaxed);  // published by the thread starts
  for (int i = 0; i < kTestCount; ++i) {
    TDATA& t = test_data[i];
    std::uint16_t rc = os::DosCreateThread(t.EPT, &t.TID, t.STK + sizeof t.STK);
    if (rc != os::kNoError) FailTest(i, Step::kStart, rc);
  }
  if (device_mode) WaitShowingProgress();
  else WaitForWorkers();
  TIME3 = segment->msecs(&time3_ns);
  LogTables();
}

bool AnyTestFailed() { return failed_tests.load(std::memory_order_relaxed) != 0; }

bool AnyTestError() {
  return (failed_tests.load(std::memory_order_relaxed) | undeleted_tests.load(std::memory_order_relaxed)) !=
         0;
}

}  // namespace disktest
