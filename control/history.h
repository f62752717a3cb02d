// The --history mode: the runs of the report file or of records, listed
// or drawn, instead of a run.
#pragma once

#include "control/options.h"

namespace control {

// --history: lists the runs of the report file, or draws them (--svg);
// the exit code.
int ListHistory(const Options& options);

}  // namespace control
