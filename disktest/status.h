// What the workers tell the main thread: the completion word FLAGA, the
// failure words failed_tests and undeleted_tests, the wake word ended_workers, and for each failed
// test the step, its code and why.
#pragma once

#include <atomic>
#include <cstddef>
#include <semaphore>

#include "console/messages.h"
#include "disktest/test_setup.h"
#include "os/os.h"
#include "report/texts.h"

namespace disktest {

// Bits 1 to 5, one per test.
inline constexpr std::uint16_t kAllTestBits = 0x3E;

// A worker that finishes both phases clears its bit in FLAGA (release); a
// test that fails sets its bit in failed_tests instead, after its failures entry
// (release). A test measured whose file could not be deleted also sets its
// bit in undeleted_tests. Every worker that ends adds one to ended_workers and wakes the
// main thread, which sleeps on it. The main thread only reads them
// (acquire). Each on a line of its own, so that the waiting does not slow
// the workers' other stores.
alignas(64) extern std::atomic<std::uint16_t> FLAGA;
alignas(64) extern std::atomic<std::uint16_t> failed_tests;
alignas(64) extern std::atomic<std::uint16_t> undeleted_tests;
alignas(64) extern std::atomic<unsigned> ended_workers;
// Released once by every worker that ends, beside ended_workers: for the
// device mode's main thread, which also wakes on time to draw progress.
extern std::counting_semaphore<> worker_end_signal;

// The tested steps, in the order a worker takes them.
enum class Step : std::uint16_t {
  kStart,
  kCreate,
  kWrite,
  kWriteClose,
  kFlush,
  kOpen,
  kRead,
  kReadClose,
  kDelete
};

struct StepInfo {
  const char* name;  // "write": the report says "write failed"
  bool read_phase;   // in the read phase: the read time is the one not measured
};
// Every step, in the order of Step.
inline constexpr StepInfo kSteps[] = {
    {"start", false}, {"create", false}, {"write", false}, {"close", false}, {"flush", true},
    {"open", true},   {"read", true},    {"close", true},  {"delete", true},
};
static_assert(sizeof kSteps / sizeof kSteps[0] == static_cast<std::size_t>(Step::kDelete) + 1);
// What is said of a step.
inline const StepInfo& InfoOf(Step step) { return kSteps[static_cast<std::size_t>(step)]; }

struct TestFailure {
  Step step;
  std::uint16_t code;
  const char* errno_name;   // the cause's name ("EIO"), or null when not known
  char line[200];           // "VORLA003.TMP: write failed: No space left on device"
  std::uint16_t reason_at;  // where in line the reason begins
};
extern TestFailure failures[kTestCount];

// The six characters shown and reported in place of a time not measured.
using report::kFailedText;

// Test n failed at step with code: recorded with the system's reason (or
// the given one), marked on the screen in red at the time it did not
// measure, said on row 25, then published in failed_tests. Called by the worker,
// or by the main thread for a worker that never started.
void FailTest(int n, Step step, std::uint16_t code, const char* why = nullptr);
// The same in two steps, for a worker that tidies up in between: the
// record, the screen and row 25 first (the reason must be taken before any
// other call), the publication last.
void RecordFailure(int n, Step step, std::uint16_t code, const char* why = nullptr);
void PublishFailure(int n);

// Test n was measured but its file could not be deleted: said like a
// failure, published in undeleted_tests; its times stand.
void TestFileNotDeleted(int n, std::uint16_t code);

// The worker of test n has ended: the main thread wakes.
void WorkerEnded();

// Initial values for a run.
void ResetTestStatus();

}  // namespace disktest
