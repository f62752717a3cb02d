// One run of the history, read from a report or from a record: the one
// row every stage hands on, from the readers to the table, the CSV and the
// picture, with the one state it is in. Rows hold numbers and ids of texts
// kept once in a pool: a host, a path or a test system that a thousand
// runs share takes its room once.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/start_time.h"
#include "report/record.h"
#include "report/rows.h"

namespace history {

using report::kFieldCount;
using report::kTestCount;

// Where the row was read.
enum class Origin : unsigned char {
  kReport,  // a report in VORLA.LOG (shown figures and whole milliseconds only)
  kRecord,  // a line of a --json record (exact figures and nanoseconds)
};

// What the row amounts to.
enum class State : unsigned char {
  kComplete,
  kFailed,
  kCutShort,
  kStopped,
  kInProgress,  // the run that writes it still holds the report
  kDamaged,     // a report with a line off its layout (fault_line)
  kUnreadable,  // not a run: lines of a report file that are no report, a record line that is none
};

// Each state with the word the history says for it: the record's own
// word for the ends a record tells (the status it may hold).
struct StateName {
  State state;
  const char* word;
  bool recorded;  // a record's status
};
inline constexpr StateName kStateNames[] = {
    {State::kComplete, report::StatusWord(report::RunStatus::kComplete), true},
    {State::kFailed, report::StatusWord(report::RunStatus::kFailed), true},
    {State::kCutShort, report::StatusWord(report::RunStatus::kCutShort), true},
    {State::kStopped, report::StatusWord(report::RunStatus::kStopped), true},
    {State::kInProgress, "in progress", false},
    {State::kDamaged, "damaged", false},
    {State::kUnreadable, "unreadable", false},
};

constexpr const char* StateWord(State state) { return kStateNames[static_cast<int>(state)].word; }

// The state a record's status names; none for a word no record says.
std::optional<State> StateOfStatus(std::string_view status);

// A run in the table (a row for a real run, not for unreadable lines).
constexpr bool IsRun(State state) { return state != State::kUnreadable; }

// Index of a text in the pool; 0 is the empty text.
using TextId = std::uint32_t;

// One phase (write or read) of a disk test.
struct PhaseTime {
  std::uint64_t ns = 0;  // the record's time at full resolution
  std::uint32_t ms = 0;  // the time shown (the report's, or the record's write_ms/read_ms)
  bool has_ns = false, has_ms = false;
  bool failed = false;  // its step failed: the report shows "failed" in its place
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

struct Run {
  Origin origin = Origin::kReport;
  State state = State::kComplete;
  bool has_mode = false, sync = false;  // the mode, when the row says it
  bool has_cpu = false, has_disk = false;
  bool has_start = false;
  bool has_stopped = false;
  bool has_latency = false;                     // the pool holds what the record said (latency)
  bool record_times_with_open = false;          // latency from before each phase's open and close were
                                                // timed apart: its first and last record times held them
  bool in_memory = false;                       // said so: drive.in_memory, or the mode line
  char drive = 0;                               // the drive letter, 0 when not known
  std::uint16_t input = 0;                      // which input, counted from 0 in the order given
  std::uint32_t number = 0;                     // reports counted from 1 in their file; records by their line
  std::uint32_t first_line = 0, last_line = 0;  // in the input, from 1
  std::uint32_t fault_line = 0;                 // damaged or unreadable: the line at fault
  std::uint64_t place = 0;                      // the byte its first line starts at in the input
  std::int64_t start_seconds = 0;               // seconds since 1970 (UTC), for the order
  double cpu = 0, disk = 0;                     // exact figures: record rows only
  std::uint64_t stopped_ns = 0;
  // The record's start: its seconds (above) and its zone's offset, from
  // which StartText gives back its text; the text itself only when it is
  // no time (each run's start differs: not kept as a text).
  std::int16_t start_offset = 0;  // minutes east of UTC
  bool start_utc = false;         // written with "Z"
  TextId start = 0;
  TextId date = 0, time = 0;    // a report's, as it wrote them
  TextId operating_system = 0;  // the report's
  TextId host = 0, kernel = 0;  // the record's: node name; "sysname release machine"
  TextId drive_path = 0, fs = 0, device = 0, disk_model = 0;
  TextId fields[kFieldCount] = {};       // UTF-8, trailing spaces removed
  TextId cpu_shown = 0, disk_shown = 0;  // the characters screen and report show
  TextId detail = 0;                     // why it was cut short, or its failures, one line
  RunTest tests[kTestCount];
  std::uint32_t latency = 0;  // with has_latency: its index in Pool::latencies
};

// A report of a run cut short before its description rows, which begin
// with the drive letter, were written: the run never got past the drive
// prompt and the form, and measured nothing.
inline bool CutAtForm(const Run& run) {
  return run.origin == Origin::kReport && run.state == State::kCutShort && run.drive == 0;
}

// Every text a run names, for a stage that moves runs from one pool to
// another.
template <typename F>
void ForEachText(Run& run, F f) {
  for (TextId* id :
       {&run.start, &run.date, &run.time, &run.operating_system, &run.host, &run.kernel, &run.drive_path,
        &run.fs, &run.device, &run.disk_model, &run.cpu_shown, &run.disk_shown, &run.detail})
    f(*id);
  for (TextId& id : run.fields) f(id);
  for (RunTest& t : run.tests) {
    f(t.step);
    f(t.reason);
  }
}

// The texts and latencies the runs name, and the inputs' names. A pool
// that looks its texts up keeps each once; a scratch pool (the readers'
// and the pieces') keeps each as it comes, for runs that only print them.
class Pool {
 public:
  Pool() : Pool(true) {}
  static Pool Scratch() { return Pool(false); }
  TextId Keep(std::string_view text);
  std::string_view Text(TextId id) const { return texts_[id]; }
  // The texts and latencies go: no run that names them is held anywhere.
  void Forget();
  // Kept here, as the run names them, from the other pool.
  void Adopt(const Pool& from, Run& run);

  std::vector<TestLatency> latencies;  // kTestCount for each run that has them
  std::vector<std::string> inputs;     // the inputs' names as given, by Run::input

 private:
  explicit Pool(bool look_up);
  TextId Add(std::string_view text);  // without looking it up
  bool look_up_;
  // The texts' bytes, in blocks that never move.
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t left_ = 0;
  std::vector<std::string_view> texts_;
  std::unordered_map<std::string_view, TextId> index_;
};

// The run's latency of test n, or null.
inline const TestLatency* LatencyOf(const Pool& pool, const Run& run, int n) {
  return run.has_latency ? &pool.latencies[run.latency + static_cast<std::uint32_t>(n)] : nullptr;
}

// The date ("2026-12-22", a report's "3/5/91") and the time ("18:05:31")
// the table shows for a run.
std::string DateOf(const Pool& pool, const Run& run);
std::string TimeOf(const Pool& pool, const Run& run);
// A record's start as the record wrote it ("2026-12-22T18:05:31+01:00").
std::string StartText(const Pool& pool, const Run& run);
// The three at once, without an allocation: made in room, or the pool's
// texts; valid while both are.
struct StartTexts {
  std::string_view start, date, time;
};
StartTexts StartTextsOf(const Pool& pool, const Run& run, TimeRoom& room);

// Where an unreadable run lies: "lines 33-34" of a report file, "line 4".
std::string LinesOf(const Run& run);

// What a damaged record lacks, where: "line 4: tests[2].write_ns".
std::string DamageOf(const Pool& pool, const Run& run);

// Where a reader's runs go as they are read, in their order; their texts
// are in the reader's pool.
class RunSink {
 public:
  virtual ~RunSink() = default;
  virtual void Take(const Run& run) = 0;
};

// Every run, kept in order.
class KeptRuns : public RunSink {
 public:
  void Take(const Run& run) override { runs.push_back(run); }
  std::deque<Run> runs;  // a deque: no copy of them all as they grow
};

}  // namespace history
