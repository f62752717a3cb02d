// The rows of the history as a table to read or as CSV (RFC 4180).
#pragma once

#include <cstdio>

#include "report/history_parse.h"

namespace report {

struct HistoryPrinter {
  std::FILE* out;
  bool csv;
  bool bars;              // the table's bar column
  std::uint32_t slowest;  // the largest write + read total of a complete run: a full bar
  std::uint32_t rows;     // rows printed
  bool header_out;        // the table's header is out
  bool marked;            // a row carries the mode mark: its legend follows the table
};

// Before the first row; the CSV header row goes out at once, the table's
// with its first row.
void BeginPrinting(HistoryPrinter& print, std::FILE* out, bool csv, bool bars);
// A sink that only finds the slowest complete run, for the bars.
void FindSlowest(const HistoryRow& row, void* print);
// The sink that prints each row.
void PrintRow(const HistoryRow& row, void* print);
// After the last row.
void EndPrinting(HistoryPrinter& print);

}  // namespace report
