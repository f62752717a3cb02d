// The history: every run of reports (VORLA.LOG) and records (--json), one
// row each, merged by start time, as a table to read, as CSV for a
// spreadsheet or a script, or drawn as a picture.
#pragma once

#include <cstddef>
#include <cstdio>

#include "history/inputs.h"

namespace history {

struct Options {
  Inputs inputs;
  bool csv;           // CSV instead of the table
  bool bars;          // the bar column (the caller passes whether stdout is a terminal)
  std::size_t width;  // the table's lines are at most this many columns
  bool per_test;      // the table may add each test's total (a wide terminal)
  bool all = false;   // the table lists the runs cut short at the form too (the CSV always does)
};

// The inputs read (Reading), then their runs printed to out; the exit
// code. The lines are made on worker threads and written in order: the
// CSV's as the runs are read, the table's in a second reading, once the
// first has fitted its columns.
int PrintHistory(const Options& options, std::FILE* out, std::FILE* err);

// The inputs read, then their runs drawn into the file at svg, which is
// replaced whole (all: the runs cut short at the form too); the exit code.
int DrawHistory(const Inputs& inputs, const char* svg, bool all, std::FILE* err);

}  // namespace history
