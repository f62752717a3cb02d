// One run of the history, read from a report or from a record: what the
// table, the CSV and the picture show of it. Rows are kept for the whole
// listing (merged by start time, bars scaled against all), so they hold
// numbers and ids of texts kept once in a pool: a host, a path or a test
// system that a thousand runs share takes its room once.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "report/record.h"
#include "report/rows.h"

namespace report {

// Where the row was read.
enum class RunOrigin : unsigned char {
  kReport,  // a report in VORLA.LOG (shown figures and whole milliseconds only)
  kRecord,  // a line of a --json record (exact figures and nanoseconds)
};

// What the row amounts to.
enum class RunState : unsigned char {
  kComplete,
  kFailed,
  kCutShort,
  kStopped,
  kInProgress,  // the run that writes it still holds the report
  kDamaged,     // a report with a line off its layout (fault_line)
  kUnreadable,  // not a run: lines of a report file that are no report, a record line that is none
};

// The history's state of a run the record says ended so.
constexpr RunState StateOfStatus(RunStatus status) {
  switch (status) {
    case RunStatus::kComplete:
      return RunState::kComplete;
    case RunStatus::kFailed:
      return RunState::kFailed;
    case RunStatus::kCutShort:
      return RunState::kCutShort;
    case RunStatus::kStopped:
      return RunState::kStopped;
  }
  return RunState::kUnreadable;
}

// The word the history says for it: the record's own for the ends of a run.
constexpr const char* RunStateWord(RunState state) {
  switch (state) {
    case RunState::kComplete:
      return StatusWord(RunStatus::kComplete);
    case RunState::kFailed:
      return StatusWord(RunStatus::kFailed);
    case RunState::kCutShort:
      return StatusWord(RunStatus::kCutShort);
    case RunState::kStopped:
      return StatusWord(RunStatus::kStopped);
    case RunState::kInProgress:
      return "in progress";
    case RunState::kDamaged:
      return "damaged";
    case RunState::kUnreadable:
      return "unreadable";
  }
  return "";
}

// A run in the table (a row for a real run, not for unreadable lines).
constexpr bool IsRun(RunState state) { return state != RunState::kUnreadable; }

// Index of a text in the pool; 0 is the empty text.
using TextId = std::uint32_t;

// One phase (write or read) of a disk test.
struct PhaseTime {
  std::uint64_t ns = 0;  // the record's time at full resolution
  std::uint32_t ms = 0;  // the time shown (the report's, or the record's write_ms/read_ms)
  bool has_ns = false, has_ms = false;
};

// Latency of single calls within a phase (the record's tests[].write_latency
// and read_latency); each value may be missing.
struct PhaseLatency {
  enum : unsigned char { kP50 = 1, kP99 = 2, kMax = 4 };
  unsigned char has = 0;
  std::uint64_t p50_ns = 0, p99_ns = 0, max_ns = 0;
};

inline constexpr int kPhaseCount = 2;  // write, read
struct TestLatency {
  PhaseLatency phase[kPhaseCount];
};

struct RunTest {
  PhaseTime write, read;
  std::uint32_t size = 0, records = 0;  // 0: not known (a report gives them by the row only)
  TextId step = 0, reason = 0;          // when failed: "write", "No space left on device"
  bool failed = false;
};

struct HistoryRun {
  RunOrigin origin = RunOrigin::kReport;
  RunState state = RunState::kComplete;
  bool has_mode = false, sync = false;  // the mode, when the row says it
  bool has_cpu = false, has_disk = false;
  bool has_start = false;
  bool has_stopped = false;
  bool has_latency = false;                     // latency[] holds what the record said
  char drive = 0;                               // the drive letter, 0 when not known
  std::uint16_t input = 0;                      // which input, counted from 0 in the order given
  std::uint32_t number = 0;                     // reports counted from 1 in their file; records by their line
  std::uint32_t first_line = 0, last_line = 0;  // in the input, from 1
  std::uint32_t fault_line = 0;                 // damaged or unreadable: the line at fault
  std::int64_t start_seconds = 0;               // seconds since 1970 (UTC), for the order
  double cpu = 0, disk = 0;                     // exact figures: record rows only
  std::uint64_t stopped_ns = 0;
  // The record's start: its seconds (above) and its zone's offset, from
  // which StartText gives back its text; the text itself only when it is
  // no time (each run's start differs: not kept as a text).
  std::int16_t start_offset = 0;  // minutes east of UTC
  bool start_utc = false;         // written with "Z"
  TextId start = 0;
  TextId date = 0, time = 0;    // as the table shows them
  TextId operating_system = 0;  // the report's
  TextId host = 0, kernel = 0;  // the record's: node name; "sysname release machine"
  TextId drive_path = 0, fs = 0, device = 0, disk_model = 0;
  TextId fields[kFieldCount] = {};       // UTF-8, trailing spaces removed
  TextId cpu_shown = 0, disk_shown = 0;  // the characters screen and report show
  TextId detail = 0;                     // why it was cut short, or its failures, one line
  RunTest tests[kTestCount];
  std::uint32_t latency = 0;  // with has_latency: its index in HistoryRuns::latencies
};

// The rows of a listing and the texts they name.
class HistoryRuns {
 public:
  HistoryRuns();
  TextId Keep(std::string_view text);
  // With no rows left (all handed on), their texts and latencies go too.
  void ForgetTexts();
  std::string_view Text(TextId id) const { return *texts_[id]; }
  std::deque<HistoryRun> rows;         // a deque: no copy of them all as they grow
  std::vector<TestLatency> latencies;  // kTestCount for each row that has them
  std::vector<std::string> inputs;     // the inputs' names as given, by HistoryRun::input

 private:
  std::deque<std::string> store_;
  std::vector<const std::string*> texts_;
  std::unordered_map<std::string_view, TextId> index_;
};

// The row's latency of test n, or null.
inline const TestLatency* LatencyOf(const HistoryRuns& runs, const HistoryRun& row, int n) {
  return row.has_latency ? &runs.latencies[row.latency + static_cast<std::uint32_t>(n)] : nullptr;
}

}  // namespace report
