// The disk tests' lines in the report: the write-test and read-test
// tables, then one line per failed test that says why; and, in the device
// mode, the record times of every measured phase.
#pragma once

namespace disktest {

// After the wait, on the main thread.
void LogTables();

// At the run's end: every test's measured write phase, then every read
// phase, after the report's "Mode:" line.
void LogLatencies();

}  // namespace disktest
