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

// Whether SaveRecord wrote the record, and the metrics.
bool RecordWritten();
bool MetricsWritten();

}  // namespace control
