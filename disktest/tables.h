// The write-test and read-test tables of the report, then one line per
// failed test that says why.
#pragma once

namespace disktest {

// After the wait, on the main thread.
void LogTables();

}  // namespace disktest
