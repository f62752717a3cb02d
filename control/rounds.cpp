#include "control/rounds.h"

#include <algorithm>
#include <cstdio>

#include "console/notice.h"
#include "console/output.h"
#include "control/batch_lines.h"
#include "control/cpu.h"
#include "control/diskfig.h"
#include "control/fields.h"
#include "control/phases.h"
#include "control/sequence.h"
#include "control/terminal_size.h"
#include "os/console.h"
#include "os/terminal_text.h"
#include "report/grouped.h"
#include "report/spread.h"

namespace control {

namespace {

bool batch = false;
std::string round_name;  // "round 3 of 10", or "" for a single run

// The round on row 25 once the form is done, before every hint that
// follows; in the batch mode the lines and progress too.
void OnPhase(Phase phase, bool done) {
  if (done && phase == Phase::kForm && !round_name.empty()) {
    console::SetHintHead(round_name.c_str());
    console::ShowHint("");
  }
  if (batch) BatchPhase(phase, done);
}

std::string Part(const char* what, const std::vector<double>& values, int rounds) {
  std::string head = std::string(what) + ", ";
  head += values.size() == static_cast<std::size_t>(rounds)
              ? std::to_string(rounds) + " rounds: "
              : std::to_string(values.size()) + " of " + std::to_string(rounds) + " rounds: ";
  if (values.empty()) return head + "not rated";
  report::Spread s = report::SpreadOf(values);
  auto [low, high] = std::minmax_element(values.begin(), values.end());
  return head + "median " + report::Grouped(s.median, 2) + ", IQR " + report::Grouped(s.upper - s.lower, 2) +
         ", min " + report::Grouped(*low, 2) + ", max " + report::Grouped(*high, 2);
}

// A closing line on the screen's last row, under the box (then the
// prompt's line), as the end of a run writes its figures there; on
// standard error where the screen is no terminal's.
void EndLine(std::string text) {
  if (ScreenIsTerminal() && CurrentFit() != Fit::kTooSmall) {
    constexpr std::size_t kLineWidth = kScreenColumns - 1;  // the last column would wrap
    text.resize(std::max(text.size(), kLineWidth), ' ');
    text.append("\r\n");
    console::SENDIT(text.data(), static_cast<std::uint16_t>(text.size()));
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

}  // namespace

std::vector<std::string> SpreadLines(const std::vector<double>& cpu, const std::vector<double>& disk,
                                     int rounds) {
  return {Part("CPU", cpu, rounds), Part("disk", disk, rounds)};
}

int RunRounds(const Options& options) {
  batch = options.batch;
  if (batch) {
    std::FILE* lines = options.quiet ? nullptr : SomeOutputIsStandard(options) ? stderr : stdout;
    StartBatchLines(lines, !options.quiet && IsTerminal(os::kStderr));
    // Nobody is there to choose another drive: one that is not ready ends
    // the start before anything is written.
    char why[600];
    if (!DriveReady(run_inputs.drive, why, sizeof why)) {
      std::fprintf(stderr, "vorla: %s\n", os::TerminalSafe(why).c_str());
      return 1;
    }
  }
  SetPhaseListener(OnPhase);
  std::vector<double> cpu, disk;
  int code = 0;
  for (int round = 1; round <= options.rounds; ++round) {
    round_name = options.rounds > 1
                     ? "round " + std::to_string(round) + " of " + std::to_string(options.rounds)
                     : std::string();
    SetBatchRound(round_name);
    console::SetHintHead("");
    // The end of the round before gave row 24 back to the picture.
    if (round > 1 && ScreenShown() && CurrentFit() == Fit::kFolded) os::ConsoleFold(true);
    code = RunBenchmark();
    if (round == 1) KeepAnswers();  // the form is filled once
    if (code != 0) break;
    // Only complete rounds are comparable.
    if (std::optional<double> c = ExactCpuFigure()) cpu.push_back(*c);
    if (std::optional<double> d = ExactDiskFigure()) disk.push_back(*d);
  }
  console::SetHintHead("");
  SetPhaseListener(nullptr);
  if (options.rounds > 1 && !options.quiet && !(cpu.empty() && disk.empty())) {
    for (const std::string& line : SpreadLines(cpu, disk, options.rounds)) {
      if (batch) BatchLine(line);
      else EndLine(line);
    }
  }
  return code;
}

}  // namespace control
