#include "disktest/disktest.h"

#include "console/notice.h"
#include "disktest/status.h"
#include "disktest/tables.h"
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
}

namespace {

// The tests still running: neither finished nor failed. Both words only
// ever move towards done, so reading them one after the other is enough.
std::uint16_t PendingTests() {
  std::uint16_t running = FLAGA.load(std::memory_order_acquire);
  std::uint16_t failed = failed_tests.load(std::memory_order_acquire);
  return static_cast<std::uint16_t>(running & ~failed);
}

}  // namespace

void RunDiskTests(const os::GINFOSEG* segment) {
  if (device_mode) console::ShowHint("synchronous writes, cold reads");
  info_segment = segment;  // published to the workers by their starts
  TIME2 = segment->msecs(&time2_ns);
  FLAGA.store(kAllTestBits, std::memory_order_relaxed);  // published by the thread starts
  for (int i = 0; i < kTestCount; ++i) {
    TDATA& t = test_data[i];
    std::uint16_t rc = os::DosCreateThread(t.EPT, &t.TID, t.STK + sizeof t.STK);
    if (rc != os::kNoError) FailTest(i, Step::kStart, rc);
  }
  // Asleep until a worker ends, so that the wait takes no processor from
  // the workers. A worker that ends after the look at the words has moved
  // ended_workers on, and the wait returns at once.
  for (;;) {
    unsigned woken = ended_workers.load(std::memory_order_acquire);
    if (PendingTests() == 0) break;
    ended_workers.wait(woken, std::memory_order_acquire);
  }
  TIME3 = segment->msecs(&time3_ns);
  LogTables();
}

bool AnyTestFailed() { return failed_tests.load(std::memory_order_relaxed) != 0; }

bool AnyTestError() {
  return (failed_tests.load(std::memory_order_relaxed) | undeleted_tests.load(std::memory_order_relaxed)) !=
         0;
}

}  // namespace disktest
