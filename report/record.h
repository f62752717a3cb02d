// The record of a run: one line of JSON appended to a file of its own, with
// the exact times beside the shown ones, the machine and the tested drive,
// so that runs can be compared and joined to their reports in VORLA.LOG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/os.h"
#include "os/output.h"
#include "os/sysinfo.h"
#include "report/rows.h"

namespace report {

// The layout of the record's lines that this program writes and reads
// (its `schema`).
inline constexpr int kRecordSchema = 1;

// How the run ended.
enum class RunStatus {
  kComplete,
  kFailed,    // a disk test, the report or the record failed
  kCutShort,  // interrupted, or the keyboard input ended
  kStopped,   // stopped (Ctrl+Z, SIGSTOP) during a timed phase
};

// Every status, in that order.
inline constexpr RunStatus kRunStatuses[] = {RunStatus::kComplete, RunStatus::kFailed, RunStatus::kCutShort,
                                             RunStatus::kStopped};

// The record's word for it: "complete", "failed", "cut short" or "stopped".
constexpr const char* StatusWord(RunStatus status) {
  switch (status) {
    case RunStatus::kComplete:
      return "complete";
    case RunStatus::kFailed:
      return "failed";
    case RunStatus::kCutShort:
      return "cut short";
    case RunStatus::kStopped:
      return "stopped";
  }
  return "";
}

// The record's word for the run's mode: "sync" (--sync), else "cached".
constexpr const char* ModeWord(bool sync) { return sync ? "sync" : "cached"; }

// One phase's times in the device mode (--sync), in ns. Its records: the
// percentiles from their histogram, the count, least, mean, greatest and
// sum exact, the histogram's non-empty buckets (low <= time < high, from
// the shortest). Apart from them: the phase's open (the create, in the
// write phase), its first record's time (also among the records), and
// its close (and the deletion, in the read phase); open + the records'
// sum + close is the phase time. For a read phase, the bytes the device
// delivered to it (none when not known).
struct LatencyRecord {
  std::uint64_t count = 0, min_ns = 0, mean_ns = 0, sum_ns = 0;
  std::uint64_t p50_ns = 0, p90_ns = 0, p99_ns = 0, p999_ns = 0, max_ns = 0;
  struct Bucket {
    std::uint64_t low_ns, high_ns, count;
  };
  std::vector<Bucket> buckets;
  std::uint64_t open_ns = 0, first_ns = 0, close_ns = 0;
  std::optional<std::uint64_t> device_bytes;
};

// One disk test, in table order.
struct TestRecord {
  unsigned size = 0, records = 0;
  bool write_measured = false, read_measured = false;
  std::uint64_t write_ns = 0, read_ns = 0;  // valid when measured
  std::uint32_t write_ms = 0, read_ms = 0;  // the times shown (ms), valid when measured
  bool failed = false;
  std::string step;     // "create", "write", "close", "open", "read", "delete", "start" when failed
  std::string errname;  // "EIO", "ENOSPC", ... or "" when not known
  std::string reason;   // the system's reason, the end of the report's failure line
  // Each phase's record times: in the device mode, when it was measured.
  std::optional<LatencyRecord> write_latency, read_latency;
};

// Everything the record says, gathered when it is written.
struct RunRecord {
  std::string version;  // the program's, such as "1.1.0"
  std::string start;    // the run's start in local time, ISO 8601 with the offset; "" when not known
  std::int64_t start_seconds = 0;  // the same start in seconds since 1970
  std::int64_t end_seconds = 0;    // the run's end (when the record is gathered), the same way
  int exit = 0;
  RunStatus status = RunStatus::kComplete;
  bool sync = false;  // synchronous writes and cold reads, else cached
  os::HostInfo host;
  char drive_letter = 'C';          // as typed
  os::DriveInfo drive;              // the tested directory
  std::string fields[kFieldCount];  // the description fields: code page 437, full width
  bool cpu_measured = false;
  std::uint64_t cpu_loop_ns = 0;
  std::optional<double> cpu_figure;  // exact; none where not defined
  std::string cpu_shown;             // such as "0.00"
  TestRecord tests[kTestCount];
  bool disk_measured = false;
  std::uint64_t disk_ns = 0;
  std::optional<double> disk_figure;            // exact; none where not rated
  std::string disk_shown;                       // such as "2.210", "" when not shown
  std::int64_t report_offset = -1;              // where this run's report starts in VORLA.LOG, -1 for none
  std::optional<std::uint64_t> stopped_ns = 0;  // stopped in the timed phases; none when not known
};

// The record as one line of JSON, without the line end: nothing but the
// values given, in the documented order.
std::string RecordJson(const RunRecord& run);

// Appends the record and a line end to the file at path (created if
// missing, never truncated, locked while written; a last line without its
// end gets one first), or writes them through to standard output, a FIFO
// or a device, as the one rule for such files says (os/output.h). Returns
// 0 or the code of the call that failed, and then puts "FILE: reason"
// into why.
std::uint16_t AppendRecord(const char* path, const RunRecord& run, char* why, std::size_t size);
// The same by a verdict already made (report::JudgeOutput, kAppend).
std::uint16_t AppendRecord(const char* path, const os::OutputPlan& plan, const RunRecord& run, char* why,
                           std::size_t size);

}  // namespace report
