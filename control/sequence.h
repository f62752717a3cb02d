// One benchmark run: the ten phases in order, from the report's start to
// the final cursor. Returns the process result code: 0 for a complete run,
// 1 when something in it failed (a disk test, the report).
#pragma once

namespace control {

int RunBenchmark();

}  // namespace control
