// The disk subsystem figure: DiskFigure (phase 9, in control/phases.h)
// shows and reports it; the record gets it exactly.
#pragma once

#include <optional>

namespace control {

// The reference disk's adjusted time over this run's, from the ns stamps:
// the disk tests' time less the processor's share of it (a share per ms
// of the loop time). None when it is not rated: a disk test failed or left
// its file, the run was stopped during the tests, or the share is not less
// than the disk time; *why (when given) then says which, in a few words.
std::optional<double> ExactDiskFigure(const char** why = nullptr);

}  // namespace control
