// A report being read, line by line, into its run: the values the lines
// hold go into the run as they are matched (its texts as UTF-8 in the
// reader's pool, where the run keeps them), what the lines say of how the
// run ended beside it; at its end the run takes its state, its start and
// the line that says why.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "history/run.h"

namespace history {

struct ReportRow {
  // Ready for the next report, or the next lines that are none.
  void Reset();

  explicit ReportRow(Pool& pool) : texts(&pool) {}
  Pool* texts;  // where the run's texts go
  Run run;
  bool unread = false;               // not a report: only its lines say anything
  bool not_rated = false;            // the disk figure says a test failed
  bool whole = false;                // the disk line, the report's last row, is there
  bool cut = false;                  // the report says it was cut short
  bool stopped = false;              // it says the run was stopped in a timed phase
  bool damaged = false;              // a line is not as the layout has it
  bool fault_at_end = false;         // that line is the file's last, cut off without its line end
  std::string why;                   // why it was cut short (code page 437)
  std::string stop;                  // the line that says it was stopped
  std::string failures[kTestCount];  // each test's failure line

  // Keeps a text of the report (code page 437) as UTF-8.
  TextId Keep(std::string_view cp437);
  // The same for a description field, without the spaces that fill it.
  TextId KeepField(std::string_view cp437);
};

// The run a report amounts to: unreadable; damaged; cut short (it says
// so, or it ends before its last row); stopped (it says so); failed (a
// failure line, a time not measured, or a disk figure not rated); else
// complete. Its start in local time (the report has no zone) when its date
// and time can be read.
Run RunOf(ReportRow& row);

}  // namespace history
