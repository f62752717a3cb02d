// The runs of the history as a table to read: a header, a row per run
// (its failures, why it was cut short or stopped on an indented line
// under it), the legends of its marks, and the summary (summary.h). Two
// passes over the runs: the first fits the columns, the second prints the
// rows, each batch's lines made on the workers. Where the runs come in
// the same order both times (one input, listed as it is read), the first
// keeps each row's cells, so that the second only lays them out.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

#include "history/listing.h"

namespace history {

struct TableShape {
  std::size_t width;  // no line is longer (in terminal columns)
  bool bars;          // a bar for each run's disk figure, against the best
  bool per_test;      // each test's write + read time too, where they fit (T1 to T5)
  bool all = false;   // the runs cut short at the form too
};

// Bytes from the inputs are escaped before they are measured.
class Table {
 public:
  // keep: the runs will be listed in the order the first pass takes them.
  Table(Workers& workers, TableShape shape, std::FILE* out, bool keep = false);
  ~Table();
  // Takes every run, to fit the columns.
  Listing& first();
  // Takes the runs again, in the listing's order, and prints them (the
  // header with the first; nothing where none came).
  Listing& second();
  // Prints the rows the first pass kept, in place of a second; false
  // when it kept none (nothing is printed: the runs must be taken again)
  // or when they could not all be read back (*error: the system's error
  // number, and the rows may be printed in part).
  bool Replay(int* error);

 private:
  Workers& workers_;
  TableShape shape_;
  std::FILE* out_;
  std::unique_ptr<Listing> first_, second_;
};

}  // namespace history
