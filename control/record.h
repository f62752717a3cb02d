// The precise record of a run, appended to the file that --json names.
#pragma once

#include "report/record.h"

namespace control {

// The file, or null for none.
extern const char* record_path;

// Appends the run's record when a file is named: exit is the run's code,
// status how it ended. The record holds what the run had measured when it
// ended. A record that cannot be written is said like a report failure;
// returns false then.
bool SaveRecord(int exit, report::RunStatus status);

}  // namespace control
