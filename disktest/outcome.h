// What one disk test came to: the one account that the report's tables and
// the run's record both give.
#pragma once

#include <cstdint>

#include "os/os.h"

namespace disktest {

enum class TestState {
  kUnfinished,  // not started yet, or still running when the run was cut short
  kFinished,    // both phases measured
  kFailed,      // a step failed, or the worker could not start
};

struct TestOutcome {
  TestState state = TestState::kUnfinished;
  bool write_measured = false, read_measured = false;
  std::uint32_t write_ms = 0, read_ms = 0;  // the times shown, when measured
  std::uint64_t write_ns = 0, read_ns = 0;  // the same phases in ns
  bool file_left = false;                   // finished, but its file could not be deleted
  // For a failed test or a file left behind, what went wrong; else null.
  const char* step = nullptr;        // "write": the report says "write failed"
  const char* errno_name = nullptr;  // the cause's name ("EIO"), null when not known
  const char* line = nullptr;        // "VORLA003.TMP: write failed: No space left on device"
  const char* reason = nullptr;      // the line's last part: "No space left on device"
};

// Test n (0 to 4) as far as it has come. Any thread may ask at any time: a
// test's times are taken only once it has published its end.
TestOutcome Outcome(int n);

}  // namespace disktest
