// One benchmark run: the ten phases in order, from the report's start to
// the final cursor. Returns the process result code: 0 for a complete run,
// 1 when something in it failed (a disk test, the report).
#pragma once

#include "control/run_state.h"

namespace control {

int RunBenchmark();

// Told before (done false) and after (done true) each phase of a run, on
// the main thread: the batch mode's lines and progress. Null for none.
void SetPhaseListener(void (*listener)(Phase phase, bool done));

}  // namespace control
