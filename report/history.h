// The history: every run of reports (VORLA.LOG) and records (--json), one
// row each, merged by start time, as a table to read or as CSV for a
// spreadsheet or a script.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "report/history_run.h"

#include "report/history_parse.h"

namespace report {

// An input named "-" is standard input.
inline constexpr char kStandardInput[] = "-";

struct HistoryInputs {
  // As given; null (or none at all) for the report file itself, which
  // must be a regular file: a FIFO or a device put in its place is refused.
  std::vector<const char*> paths;
  const char* report_file;  // that file, e.g. "VORLA.LOG"
};

// Reads every input in turn, each told apart by its content (a record's
// first byte opens a JSON object), into runs, then orders the rows by
// start time (a row without one stays after the row before it). A file is
// opened without waiting and read only: the report file named by default
// must be a regular file, a stream (a pipe, "-") is read when named. A
// report whose run still holds it has that run "in progress". Messages go
// to err as "vorla: FILE: reason". Returns the exit code: 0 when a row was
// read or no input failed, else 1.
//
// With a stream, each row is handed to it as soon as its place is sure and
// then dropped (with one input, as it is read: memory stays that of a few
// rows; with several, after the merge).
struct RowStream {
  void (*take)(const HistoryRuns& runs, const HistoryRun& row, void* context);
  void* context;
};
int ReadHistory(const HistoryInputs& inputs, HistoryRuns& runs, std::FILE* err,
                const RowStream* stream = nullptr);

struct HistoryOptions {
  HistoryInputs inputs;
  bool csv;           // CSV instead of the table
  bool bars;          // the bar column (the caller passes whether stdout is a terminal)
  std::size_t width;  // the table's lines are at most this many columns
  bool per_test;      // the table may add each test's total (a wide terminal)
};

// ReadHistory, then the rows printed to out; the exit code.
int PrintHistory(const HistoryOptions& options, std::FILE* out, std::FILE* err);

// Reads the file as PrintHistory does, once, handing each row to sink
// instead of printing it; the same exit code and messages.
int ReadHistory(const char* path, RowSink sink, void* context, std::FILE* err);

}  // namespace report
