#include "report/history.h"

#include <cstdlib>
#include <string>

#include "control/options.h"
#include "disktest/table.h"
#include "os/drives.h"
#include "os/terminal_text.h"
#include "report/file_write.h"
#include "report/history_svg.h"
#include "report/report.h"

namespace control {

namespace {

// A figure as the row holds it, when it is digits with a decimal point.
template <unsigned N>
std::optional<double> FigureOf(const report::KeptText<N>& text) {
  std::string s(text.b, text.n);
  if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  return std::strtod(s.c_str(), nullptr);
}

std::optional<std::uint64_t> NanosecondsOf(const report::TimeCell& cell) {
  if (cell.kind != report::CellKind::kTime) return std::nullopt;
  return std::uint64_t{cell.ms} * 1'000'000;
}

// Each report's row as the picture takes it; what is not a report is left out.
void KeepRun(const report::HistoryRow& row, void* context) {
  if (row.unread) return;
  report::SvgRun run;
  run.number = row.number;
  run.start = std::string(row.date.b, row.date.n);
  if (row.time.n != 0) run.start += (run.start.empty() ? "" : " ") + std::string(row.time.b, row.time.n);
  run.sync = row.sync;
  run.cpu = FigureOf(row.cpu);
  if (!row.not_rated) run.disk = FigureOf(row.disk);
  switch (report::StateOf(row)) {
    case report::RowState::kFailed:
      run.state = report::RunState::kFailed;
      break;
    case report::RowState::kCutShort:
      run.state = report::RunState::kCutShort;
      break;
    default:
      run.state = report::RunState::kComplete;
      break;
  }
  for (int t = 0; t < report::kTestCount; ++t) {
    run.write_ns[t] = NanosecondsOf(row.write[t]);
    run.read_ns[t] = NanosecondsOf(row.read[t]);
  }
  static_cast<report::SvgHistory*>(context)->runs.push_back(std::move(run));
}

// --svg: the history drawn, the file replaced whole.
int DrawHistory(const char* path, const char* svg) {
  report::SvgHistory history;
  history.source = path;
  for (int t = 0; t < report::kTestCount; ++t)
    history.tests[t] = {disktest::kTests[t].record_size, disktest::kTests[t].record_count};
  if (int code = report::ReadHistory(path, KeepRun, &history, stderr)) return code;
  char why[os::kPathNameSize + 128];
  if (report::ReplaceWithText(svg, report::HistorySvg(history), why, sizeof why) != os::kNoError) {
    std::fprintf(stderr, "vorla: --svg: %s\n", os::TerminalSafe(why).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// The bars are for a person at a terminal.
int ListHistory(const Options& options) {
  const char* path = options.history ? options.history : report::LOGNAM;
  if (options.svg) return DrawHistory(path, options.svg);
  std::uint16_t type = 0, attribute = 0;
  bool terminal = os::DosQHandType(os::kStdout, &type, &attribute) == os::kNoError &&
                  type == os::HANDTYPE_DEVICE && attribute == os::DEVATTR_CONSOLE;
  report::HistoryOptions h{path, options.csv, terminal && !options.csv};
  return report::PrintHistory(h, stdout, stderr);
}

}  // namespace control
