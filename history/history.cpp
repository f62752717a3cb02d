/*
 * Prints runs as CSV or a table, or draws them as a picture. Each way builds a Reading over the
 * inputs and calls Scan before List, since Scan finds which records are out of start order and
 * List merges by what it found. The table takes every run during Scan to fit its columns, then
 * once more for its rows; CSV and picture take runs from List alone. For the picture, SvgRuns
 * copies them into an SvgHistory, which is written only after reading ended with code 0.
 */
#include "history/history.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "disktest/test_setup.h"
#include "history/csv.h"
#include "history/groups.h"
#include "history/svg.h"
#include "history/table.h"
#include "history/workers.h"
#include "os/drives.h"
#include "os/errors.h"
#include "os/handles.h"
#include "report/file_write.h"

namespace history {

namespace {

std::optional<std::uint64_t> NanosecondsOf(const PhaseTime& phase) {
  if (phase.has_ns) return phase.ns;
  // Widened before multiplying: 5000 ms is 5,000,000,000 ns, more than 32 bits hold.
  if (phase.has_ms) return std::uint64_t{phase.ms} * 1'000'000;
  return std::nullopt;
}

// Each run as the picture takes it, in its group: the exact figures and
// nanoseconds of a record; of a report its times, but no figures, since a
// report's are only its fields' digits and would draw nothing true. What
// is no run, or a damaged record, is left out, and unless all are asked
// for the runs cut short at the form, counted.
class SvgRuns : public Listing {
 public:
  SvgRuns(SvgHistory& history, bool all) : history_(history), all_(all) {}
  // List calls this batch after batch on its own thread, so groups_ and history_ need no lock.
  void Take(BatchRef batch) override {
    for (const Listed& l : batch->runs) {
      const Run& row = *l.run;
      const Pool& pool = *l.pool;
      if (!IsRun(row.state) || (row.origin == Origin::kRecord && row.state == State::kDamaged)) continue;
      if (!all_ && CutAtForm(row)) {
        ++history_.left_out;
        continue;
      }
      SvgRun run;
      // Numbered by List before this filter, so runs left out leave gaps.
      run.number = l.number;
      Group group = GroupOf(pool, row);
      // The size before the name is added is the index the name will get: the first group gets 0,
      // the next 1.
      auto [at, added] = groups_.try_emplace(group, static_cast<std::uint32_t>(history_.groups.size()));
      if (added) history_.groups.push_back(GroupName(group));
      run.group = at->second;
      run.start = DateOf(pool, row);
      std::string time = TimeOf(pool, row);
      if (!time.empty() && !run.start.empty()) run.start += ' ';
      run.start += time;
      if (row.origin == Origin::kRecord) {
        if (row.has_cpu) run.cpu = row.cpu;
        if (row.has_disk) run.disk = row.disk;
      }
      run.state = row.state;
      // False for an unknown mode too; only the group's name tells that apart from cached.
      run.sync = row.has_mode && row.sync;
      for (int t = 0; t < kTestCount; ++t) {
        run.write_ns[t] = NanosecondsOf(row.tests[t].write);
        run.read_ns[t] = NanosecondsOf(row.tests[t].read);
      }
      history_.runs.push_back(std::move(run));
    }
  }

 private:
  SvgHistory& history_;
  bool all_;
  std::map<Group, std::uint32_t> groups_;
};

}  // namespace

int PrintHistory(const Options& options, std::FILE* out, std::FILE* err) {
  os::WidenPipe(static_cast<os::FileHandle>(::fileno(out)));  // a million rows are hundreds of megabytes
  // Declared before what refers to it, so it is destroyed last.
  Workers workers;
  Reading reading(options.inputs, workers, err);
  std::size_t rows = 0;
  if (options.csv) {
    reading.Scan(nullptr);
    CsvOutput csv(workers, reading.names(), out);
    rows = reading.List(csv);
    if (reading.Code(rows) == 0) csv.Finish();
  } else {
    Table table(workers, {options.width, options.bars, options.per_test, options.all}, out,
                reading.ListedAsScanned());
    rows = reading.Scan(&table.first());
    bool replayed = false;
    int error = 0;
    // Replay serves only where List would give Scan's order: at most one input with content, in
    // start order.
    if (reading.ListedAsScanned()) replayed = table.Replay(&error);
    if (error) {
      std::string why = std::string("the table's rows could not be read back: ") +
                        os::ErrorReason(os::ErrorFromErrno(error));
      SayError(err, "--history", why.c_str());
      return 1;
    }
    // Counted anew, as List drops a report's run whose record is listed.
    if (!replayed) rows = reading.List(table.second());
  }
  std::fflush(out);
  int code = reading.Code(rows);
  if (rows == 0 && code == 0) {
    const std::vector<const char*>& paths = options.inputs.paths;
    // A null path stands for the report file, as an empty list does.
    const char* path = paths.size() > 1             ? "--history"
                       : !paths.empty() && paths[0] ? paths[0]
                                                    : options.inputs.report_file;
    SayError(err, path, "no runs");
  }
  return code;
}

int DrawHistory(const Inputs& inputs, const char* svg, bool all, std::FILE* err) {
  SvgHistory history;
  for (const char* path : inputs.paths) {
    if (!history.source.empty()) history.source += ", ";
    if (!path) history.source += inputs.report_file;
    else if (std::string_view(path) == kStandardInput) history.source += "standard input";
    else history.source += path;
  }
  if (history.source.empty()) history.source = inputs.report_file;
  for (int t = 0; t < kTestCount; ++t)
    history.tests[t] = {disktest::kTests[t].record_size, disktest::kTests[t].record_count};
  Workers workers;
  std::size_t rows = 0;
  {
    // In a block of its own, so the inputs are closed before the picture is written.
    Reading reading(inputs, workers, err);
    reading.Scan(nullptr);
    SvgRuns runs(history, all);
    // Drawn as given: a run's report and its record each in its group.
    rows = reading.List(runs, false);
    // Returning here leaves an existing picture untouched.
    if (int code = reading.Code(rows)) return code;
  }
  char why[os::kPathNameSize + 128];
  if (report::ReplaceWithText(svg, HistorySvg(history), why, sizeof why) != os::kNoError) {
    SayError(err, "--svg", why);
    return 1;
  }
  return 0;
}

}  // namespace history
