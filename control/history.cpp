#include "control/history.h"

#include <string>

#include "disktest/test_setup.h"
#include "os/drives.h"
#include "os/handles.h"
#include "os/terminal_text.h"
#include "report/file_write.h"
#include "report/history.h"
#include "report/history_record.h"
#include "report/history_svg.h"
#include "report/report.h"

namespace control {

namespace {

// The table's lines fit this many columns where standard output is no
// terminal (a pipe, a file): the width the benchmark itself needs.
constexpr std::size_t kPlainWidth = 80;

std::optional<std::uint64_t> NanosecondsOf(const report::PhaseTime& phase) {
  if (phase.has_ns) return phase.ns;
  if (phase.has_ms) return std::uint64_t{phase.ms} * 1'000'000;
  return std::nullopt;
}

// Each run as the picture takes it: the exact figures and nanoseconds of
// a record; of a report its times, but no figures, since a report's are
// only their fields' last digits and would draw nothing true. What is no
// run is left out.
void KeepRuns(const report::HistoryRuns& runs, report::SvgHistory& history) {
  std::uint32_t number = 0;
  for (const report::HistoryRun& row : runs.rows) {
    if (!report::IsRun(row.state)) continue;
    report::SvgRun run;
    run.number = ++number;
    run.start = report::DateOf(runs, row);
    std::string time = report::TimeOf(runs, row);
    if (!time.empty() && !run.start.empty()) run.start += ' ';
    run.start += time;
    if (row.origin == report::RunOrigin::kRecord) {
      if (row.has_cpu) run.cpu = row.cpu;
      if (row.has_disk) run.disk = row.disk;
    }
    run.state = row.state;
    run.sync = row.has_mode && row.sync;
    for (int t = 0; t < report::kTestCount; ++t) {
      run.write_ns[t] = NanosecondsOf(row.tests[t].write);
      run.read_ns[t] = NanosecondsOf(row.tests[t].read);
    }
    history.runs.push_back(std::move(run));
  }
}

// --svg: the history drawn, the file replaced whole.
int DrawHistory(const report::HistoryInputs& inputs, const char* svg) {
  report::SvgHistory history;
  for (const char* path : inputs.paths) {
    if (!history.source.empty()) history.source += ", ";
    if (!path) history.source += inputs.report_file;
    else if (std::string_view(path) == report::kStandardInput) history.source += "standard input";
    else history.source += path;
  }
  if (history.source.empty()) history.source = inputs.report_file;
  for (int t = 0; t < report::kTestCount; ++t)
    history.tests[t] = {disktest::kTests[t].record_size, disktest::kTests[t].record_count};
  report::HistoryRuns runs;
  if (int code = report::ReadHistory(inputs, runs, stderr)) return code;
  KeepRuns(runs, history);
  char why[os::kPathNameSize + 128];
  if (report::ReplaceWithText(svg, report::HistorySvg(history), why, sizeof why) != os::kNoError) {
    std::fprintf(stderr, "vorla: --svg: %s\n", os::TerminalSafe(why).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// The bars are for a person at a terminal; the table takes its width.
int ListHistory(const Options& options) {
  report::HistoryInputs inputs{options.history, report::LOGNAM};
  if (options.svg) return DrawHistory(inputs, options.svg);
  std::uint16_t type = 0, attribute = 0;
  bool terminal = os::DosQHandType(os::kStdout, &type, &attribute) == os::kNoError &&
                  type == os::HANDTYPE_DEVICE && attribute == os::DEVATTR_CONSOLE;
  int columns = terminal ? os::TerminalColumns(os::kStdout) : 0;
  std::size_t width = columns > 0 ? static_cast<std::size_t>(columns) : kPlainWidth;
  report::HistoryOptions h{inputs, options.csv, terminal && !options.csv, width, width > kPlainWidth};
  return report::PrintHistory(h, stdout, stderr);
}

}  // namespace control
