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
// report failure; returns false then. What goes to standard output, a
// FIFO or a device is judged now and written by SaveStreams.
bool SaveRecord(int exit, report::RunStatus status);

// Writes what SaveRecord kept for a stream, once the screen has been
// given back; a failure is said on standard error with the run's other
// messages, and gives false.
bool SaveStreams();

// What the last SaveRecord and SaveStreams wrote: each file named and
// written.
struct SavedFiles {
  bool record = false, metrics = false;
};
extern SavedFiles saved_files;

}  // namespace control
