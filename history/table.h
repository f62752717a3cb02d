// The runs of the history as a table to read: a header, a row per run
// (its failures, why it was cut short or stopped on an indented line
// under it), the legends of its marks, and the summary (summary.h).
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>

#include "history/run.h"

namespace history {

struct TableShape {
  std::size_t width;  // no line is longer (in terminal columns)
  bool bars;          // a bar for each run's disk figure, against the best
  bool per_test;      // each test's write + read time too, where they fit (T1 to T5)
  bool all = false;   // the runs cut short at the form too
};

// Bytes from the inputs are escaped before they are measured.
void PrintTable(const Pool& pool, const std::deque<Run>& runs, TableShape shape, std::FILE* out);

}  // namespace history
