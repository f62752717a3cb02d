// Reading a report file back: the reports in it, line by line as the
// report's layout has them, and the parts of the file that are not
// reports. Bytes are fed in pieces of any size; each row is handed on as
// soon as it ends, so memory stays one report whatever the file's size.
#pragma once

#include <cstddef>
#include <cstring>

#include "os/os.h"
#include "report/rows.h"

namespace report {

// Text kept from a line (code page 437 bytes), cut to the size.
template <unsigned N>
struct KeptText {
  unsigned short n = 0;
  char b[N];
  void set(const char* p, std::size_t len) {
    n = static_cast<unsigned short>(len < N ? len : N);
    std::memcpy(b, p, n);
  }
};

// One of the ten times as its six characters had it.
enum class CellKind : unsigned char {
  kAbsent,  // not in the report
  kBlank,   // six spaces: the phase never ran
  kFailed,  // "failed"
  kTime,    // a number of milliseconds
};
struct TimeCell {
  CellKind kind = CellKind::kAbsent;
  std::uint32_t ms = 0;
};

// A failure line of one test.
struct FailureLine {
  KeptText<16> step;   // "write", "delete", ...; empty: no line for the test
  KeptText<200> line;  // the whole line
};

// One row: a report as far as it could be read, or a part of the file
// that is not one.
struct HistoryRow {
  bool unread = false;       // not a report: only the lines below say anything
  std::uint32_t number = 0;  // reports counted from 1 in file order
  std::uint32_t first = 0;   // its lines in the file, counted from 1
  std::uint32_t last = 0;
  KeptText<16> date, time;
  KeptText<40> operating_system;
  char drive = 0;  // 0: not in the report
  KeptText<kWidestField> fields[kFieldCount];
  KeptText<16> cpu, disk;     // the figures as written
  bool not_rated = false;     // the disk figure says a test failed
  bool whole = false;         // the disk line, the report's last row, is there
  bool sync = false;          // the mode line: device rather than cache
  bool cut = false;           // the report says it was cut short
  KeptText<160> why;          // and why
  bool stopped = false;       // the report says the run was stopped in a timed phase
  KeptText<200> stop;         // the line that says so
  bool damaged = false;       // a line is not as the layout has it
  bool fault_at_end = false;  // that line is the file's last, cut off without its line end
  std::uint32_t fault_line = 0;
  TimeCell write[kTestCount], read[kTestCount];
  FailureLine failures[kTestCount];
};

enum class RowState : unsigned char { kComplete, kFailed, kCutShort, kUnread, kDamaged, kStopped };

// What the row amounts to: unreadable; damaged; cut short (it says so, or
// it ends before its last row); stopped (it says so); failed (a failure
// line, a time not measured, or a disk figure not rated); else complete.
RowState StateOf(const HistoryRow& row);

// The sum of five times into ms; false unless all five are numbers.
bool SumTimes(const TimeCell (&cells)[kTestCount], std::uint32_t* ms);

// Receives each row as it ends.
using RowSink = void (*)(const HistoryRow& row, void* context);

// Longest line looked at; a longer one is never part of a report.
inline constexpr std::size_t kLongestLine = 512;

struct ReportReader {
  RowSink sink;
  void* context;
  std::uint32_t lines;    // lines seen
  std::uint32_t reports;  // reports begun
  bool in_report;         // a report is open
  bool ended;             // its last line came cut off: only the cut line may follow
  bool at_end;            // the line being read is the file's last, without its line end
  std::uint32_t unended;  // a line cut off, then ended: only the cut line makes it whole
  int step;               // the next line of the layout
  bool junk;              // a part that is not a report is open
  std::uint32_t junk_first, junk_last;
  std::size_t line_length;  // the line so far, when it spans pieces
  std::size_t kept_length;  // of which kept in buffer
  char buffer[kLongestLine];
  HistoryRow row;
};

void BeginReading(ReportReader& parse, RowSink sink, void* context);
void FeedReader(ReportReader& parse, const char* bytes, std::size_t count);
// End of the file: the last line, even without its CR LF, then the last row.
void EndReading(ReportReader& parse);

}  // namespace report
