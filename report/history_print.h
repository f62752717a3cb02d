// The rows of the history as a table to read or as CSV (RFC 4180).
#pragma once

#include <cstdio>

#include "report/history_parse.h"

namespace report {

struct HPRINT {
  std::FILE* OUT;
  bool CSV;
  bool BARS;   // the table's bar column
  ULONG SLOW;  // the largest write + read total of a complete run: a full bar
  ULONG ROWS;  // rows printed
  bool HEAD;   // the table's header is out
  bool MARK;   // a row carries the mode mark: its legend follows the table
};

// Before the first row; the CSV header row goes out at once, the table's
// with its first row.
void HPRINI(HPRINT& print, std::FILE* out, bool csv, bool bars);
// A sink that only finds the slowest complete run, for the bars.
void HPRSLW(const HROW& row, void* print);
// The sink that prints each row.
void HPRROW(const HROW& row, void* print);
// After the last row.
void HPREND(HPRINT& print);

}  // namespace report
