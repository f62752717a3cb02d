// One benchmark run: the ten phases in order, from the report's start to
// the final cursor. Returns the process result code: 0 for a complete run,
// 1 when something in it failed (a disk test, the report).
#pragma once

#include <atomic>

namespace control {

int RunBenchmark();

// The phases done so far (0 to 10), for the end of a run cut short.
extern std::atomic<int> phases_done;

}  // namespace control
