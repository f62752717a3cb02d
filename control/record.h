// The precise record of a run, appended to the file that --json names, and
// the same run as metrics in the file that --metrics names.
#pragma once

#include "report/record.h"

namespace control {

// The files, or null for none.
extern const char* record_path;
extern const char* metrics_path;

// Appends the run's record and replaces the metrics file, for each file
// named: exit is the run's code, status how it ended. Both hold what the
// run had measured when it ended; the metrics of a run whose record
// failed say it failed. A file that cannot be written is said like a
// report failure; returns false then.
bool SaveRecord(int exit, report::RunStatus status);

// What the last SaveRecord wrote: each file named and written.
struct SavedFiles {
  bool record = false, metrics = false;
};
extern SavedFiles saved_files;

}  // namespace control
