// The history: every report in a report file, one row each, side by side
// as a table to read or as CSV for a spreadsheet or a script.
#pragma once

#include <cstdio>

#include "report/history_parse.h"

namespace report {

struct HistoryOptions {
  const char* path;  // the file to read, e.g. "VORLA.LOG"
  bool csv;          // CSV instead of the table
  bool bars;         // the bar column (the caller passes whether stdout is a terminal)
};

// Reads the file as a stream and prints one row per report to out; messages to err as
// "vorla: FILE: reason\n". Returns the exit code: 0, or 1 when the file cannot be opened/read.
// The file is never written; it is read under a shared lock taken without
// waiting, or under none while a run holds it.
int PrintHistory(const HistoryOptions& options, std::FILE* out, std::FILE* err);

// Reads the file as PrintHistory does, once, handing each row to sink
// instead of printing it; the same exit code and messages.
int ReadHistory(const char* path, RowSink sink, void* context, std::FILE* err);

}  // namespace report
