#include "control/history.h"

#include <cstdio>

#include "control/options.h"
#include "control/terminal_size.h"
#include "history/compare_history.h"
#include "history/history.h"
#include "os/handles.h"
#include "report/report.h"

namespace control {

namespace {

// The table's lines fit this many columns where standard output is no
// terminal (a pipe, a file): the width the benchmark itself needs.
constexpr std::size_t kPlainWidth = 80;

}  // namespace

// The bars are for a person at a terminal; the table takes its width. A
// comparison's table keeps to 80 columns wherever it goes.
int ListHistory(const Options& options) {
  history::Inputs inputs{options.history, report::LOGNAM};
  if (!options.compare.empty()) {
    history::Inputs base{options.compare, report::LOGNAM};
    history::CompareOptions c{options.csv, options.svg, options.fail_over, kPlainWidth};
    return history::CompareHistory(base, inputs, c, stdout, stderr);
  }
  if (options.svg) return history::DrawHistory(inputs, options.svg, options.all, stderr);
  bool terminal = ScreenIsTerminal();
  int columns = terminal ? os::TerminalColumns(os::kStdout) : 0;
  std::size_t width = columns > 0 ? static_cast<std::size_t>(columns) : kPlainWidth;
  history::Options h{inputs, options.csv, terminal && !options.csv, width, width > kPlainWidth, options.all};
  return history::PrintHistory(h, stdout, stderr);
}

}  // namespace control
