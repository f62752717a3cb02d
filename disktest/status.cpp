/*
 * Keeps the state by which workers tell the main thread how their tests ended, and records, shows
 * and publishes failures. The order matters: a failure's entry is filled first, then said on the
 * screen, and only then is its bit set with release order, so that a reader who sees the bit
 * through an acquire load also sees the whole entry. ResetTestStatus uses relaxed stores and plain
 * writes, so it has to run while no worker is active.
 */
#include "disktest/status.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "console/notice.h"
#include "console/output.h"
#include "disktest/tdata.h"
#include "disktest/test_setup.h"
#include "os/console.h"
#include "os/errors.h"

namespace disktest {

alignas(64) std::atomic<std::uint16_t> FLAGA{0};
alignas(64) std::atomic<std::uint16_t> failed_tests{0};
alignas(64) std::atomic<std::uint16_t> undeleted_tests{0};
alignas(64) std::atomic<unsigned> ended_workers{0};
std::counting_semaphore<> worker_end_signal{0};

TestFailure failures[kTestCount];

namespace {

// The failures said so far: row 25 shows the first, and how many more.
std::mutex said_lock;
int failures_said = 0;
char first_failure[sizeof failures[0].line];

void FillFailure(int n, Step step, std::uint16_t code, const char* why) {
  TestFailure& f = failures[n];
  f.step = step;
  f.code = code;
  // With a reason given by the caller, such as a short transfer's byte counts, the code is not
  // looked up and no cause name is kept.
  f.errno_name = why ? nullptr : os::ErrorName(code);
  int at = std::snprintf(f.line, sizeof f.line, "%s: %s%.*s", test_data[n].FNM + 2, InfoOf(step).name,
                         static_cast<int>(report::kStepFailedText.count), report::kStepFailedText.bytes);
  // snprintf returns the length it wanted, not what fitted: an error gives 0 and a cut line gives
  // the last index, so the reason is always written inside the array.
  f.reason_at = static_cast<std::uint16_t>(at < 0                                 ? 0
                                           : at < static_cast<int>(sizeof f.line) ? at
                                                                                  : sizeof f.line - 1);
  std::snprintf(f.line + f.reason_at, sizeof f.line - f.reason_at, "%s", why ? why : os::ErrorReason(code));
}

void SayFailure(const char* why) {
  console::KeepNotice(why);
  char row[sizeof first_failure + 40];
  {
    std::lock_guard<std::mutex> hold(said_lock);
    // The first reason is copied under the lock, since several workers may fail at once; after a
    // third failure the row shows the first one "and 2 more".
    if (failures_said++ == 0) std::snprintf(first_failure, sizeof first_failure, "%s", why);
    if (failures_said == 1) std::snprintf(row, sizeof row, "%s", first_failure);
    else std::snprintf(row, sizeof row, "%s (and %d more, see VORLA.LOG)", first_failure, failures_said - 1);
  }
  console::ShowNotice(row);
}

}  // namespace

// A step that fails once the run is being cut short (its file removed by
// the cut) is no result of the test: the test stays unfinished.
void RecordFailure(int n, Step step, std::uint16_t code, const char* why) {
  if (os::ConsoleSealedForOthers()) return;
  const TestSetup& t = kTests[n];
  FillFailure(n, step, code, why);
  // Colour, cursor and mark in one write.
  const console::CursorBytes cursor =
      console::CursorSequence(InfoOf(step).read_phase ? t.read_position : t.write_position);
  char update[console::MSG07A.count + cursor.size() + kFailedText.count];
  std::memcpy(update, console::MSG07A.bytes, console::MSG07A.count);
  std::memcpy(update + console::MSG07A.count, cursor.data(), cursor.size());
  std::memcpy(update + console::MSG07A.count + cursor.size(), kFailedText.bytes, kFailedText.count);
  {
    std::lock_guard<std::mutex> hold(console::screen_lock);
    console::SENDIT(update, sizeof update);
  }
  SayFailure(failures[n].line);
}

void PublishFailure(int n) {
  // Asked again because the cut may come between the record and this call; the entry then stays
  // unpublished and Outcome reports the test as unfinished.
  if (os::ConsoleSealedForOthers()) return;
  failed_tests.fetch_or(kTests[n].bit, std::memory_order_release);
  WorkerEnded();
}

void FailTest(int n, Step step, std::uint16_t code, const char* why) {
  RecordFailure(n, step, code, why);
  PublishFailure(n);
}

void TestFileNotDeleted(int n, std::uint16_t code) {
  FillFailure(n, Step::kDelete, code, nullptr);
  SayFailure(failures[n].line);
  // Must come before the worker clears its bit in FLAGA, as Outcome reads that word first and this
  // one after it. The worker's end is not signalled here, because RunTest still has its time to
  // show.
  undeleted_tests.fetch_or(kTests[n].bit, std::memory_order_release);
}

void WorkerEnded() {
  // The count goes up before either wake, so a main thread woken by one of them finds this worker
  // already counted.
  ended_workers.fetch_add(1, std::memory_order_release);
  ended_workers.notify_one();
  worker_end_signal.release();
}

void ResetTestStatus() {
  for (TestFailure& f : failures) f = TestFailure{};
  FLAGA.store(kAllTestBits, std::memory_order_relaxed);  // none has finished before the start
  failed_tests.store(0, std::memory_order_relaxed);
  undeleted_tests.store(0, std::memory_order_relaxed);
  ended_workers.store(0, std::memory_order_relaxed);
  // Takes back permits left from an earlier run, which would otherwise wake the next run's wait
  // before any worker had ended.
  while (worker_end_signal.try_acquire()) {
  }
  std::lock_guard<std::mutex> hold(said_lock);
  // first_failure needs no clearing: the next failure finds the count at 0 and overwrites it.
  failures_said = 0;
}

}  // namespace disktest
