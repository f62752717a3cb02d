// The runs of the history as a table to read: a header, a row per run
// (its failures, why it was cut short or stopped on an indented line
// under it), the mode's legend, and with three runs or more that have
// exact figures a line of their medians and spread.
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
};

// Bytes from the inputs are escaped before they are measured.
void PrintTable(const Pool& pool, const std::deque<Run>& runs, TableShape shape, std::FILE* out);

}  // namespace history
