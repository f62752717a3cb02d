// The rows of the history as a table to read or as CSV (RFC 4180).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "report/history_run.h"

namespace report {

struct TableShape {
  std::size_t width;  // no line is longer (in terminal columns)
  bool bars;          // a bar for each run's disk figure, against the best
  bool per_test;      // each test's write + read time too, where they fit (T1 to T5)
};

// The table: a header, a row per run (its failures, why it was cut short
// or stopped on an indented line under it), the mode's legend, and with
// three runs or more that have exact figures a line of their medians and
// spread. Bytes from the inputs are escaped before they are measured.
void PrintHistoryTable(const HistoryRuns& runs, TableShape shape, std::FILE* out);

// CSV: a header, then every value of every row in a column of its own.
void PrintHistoryCsv(const HistoryRuns& runs, std::FILE* out);
// The same a row at a time: number counts the runs listed so far.
void PrintHistoryCsvHeader(std::FILE* out);
void PrintHistoryCsvRow(const HistoryRuns& runs, const HistoryRun& row, std::uint32_t number, std::FILE* out);

// The columns a text takes on a terminal: one a character (the history
// writes no wide ones; control characters are escaped before).
std::size_t Columns(std::string_view utf8);

// The text cut to at most width columns, ending in cut_mark when cut.
std::string CutTo(std::string_view utf8, std::size_t width, std::string_view cut_mark);

}  // namespace report
