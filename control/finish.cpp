// Phase 10, the end of a run (declared in control/phases.h): the report
// closed, the record and the metrics saved, the cursor under the box, and
// the results told on standard error where the screen could not show them.
#include <cstdio>
#include <string>

#include "console/notice.h"
#include "console/output.h"
#include "control/end_lines.h"
#include "control/exact_figures.h"
#include "control/phases.h"
#include "control/record.h"
#include "control/results_text.h"
#include "control/run_state.h"
#include "control/screen_end.h"
#include "control/terminal_size.h"
#include "disktest/disktest.h"
#include "disktest/report_tables.h"
#include "disktest/test_setup.h"
#include "os/console.h"
#include "os/terminal.h"
#include "report/report.h"
#include "report/texts.h"

namespace control {

namespace {

// The results box of the kept screen as plain lines, and the run's status.
void PrintResults(std::FILE* out, report::RunStatus status) {
  PrintResultRows(out, kCpuRow, kDiskRow);
  std::fprintf(out, "Status: %s\n", report::StatusWord(status));
}

}  // namespace

int run_result = 0;
report::RunStatus run_status = report::RunStatus::kComplete;

void Finish() {
  // The run's end has one owner from here: a signal now cannot write a
  // second record or a cut short line.
  os::TerminalEnding();
  if (disktest::device_mode) {
    using report::kSyncModeText;
    if (!disktest::drive_in_memory) {
      report::LOGIT(kSyncModeText);
    } else {
      report::LOGIT(kSyncModeText.bytes,
                    static_cast<std::uint16_t>(kSyncModeText.count - report::MSG02A.count));
      report::LOGIT(report::kModeNoteText);
      report::LOGIT(report::kInMemoryText);
      report::LOGIT(report::MSG02A);
    }
  }
  disktest::LogLatencies();
  report::CloseReport();
  run_result = report::ReportFailed() || disktest::AnyTestError() ? 1 : 0;
  // A record that cannot be written fails the run (it cannot say so
  // itself).
  using report::RunStatus;
  RunStatus status = run_result == 0 ? RunStatus::kComplete : RunStatus::kFailed;
  // Times that include a stop are not the disk's.
  if (status == RunStatus::kComplete && (cpu_stopped.load() || disk_stopped.load())) {
    status = RunStatus::kStopped;
    run_result = 1;
  }
  if (!SaveRecord(run_result, status)) run_result = 1;
  // A record or metrics file that failed fails the run, as the metrics say.
  run_status = run_result != 0 && status == RunStatus::kComplete ? RunStatus::kFailed : status;
  // Row 24 shows the picture again; a message that stood over it is said
  // on standard error with the others.
  os::ConsoleFold(false);
  console::SENDIT(ScreenEndNow());
  // A record or metrics file kept for a stream is written once the screen
  // has been given back; one that fails fails the run.
  auto save_streams = [] {
    if (SaveStreams()) return;
    run_result = 1;
    if (run_status == RunStatus::kComplete) run_status = RunStatus::kFailed;
  };
  if (!ScreenShown()) {
    save_streams();  // no screen: the batch mode's own lines say the figures
    return;
  }
  if (os::ConsoleNoteEnd()) {
    // The terminal is too small for the screen: what it would have shown.
    PrintResults(stderr, status);
    console::PrintLines(stderr, ExactFiguresText(FieldsShown::kElsewhere));
    save_streams();
    console::PrintLines(stderr, ResultsText());
    return;
  }
  // From here the lines under the picture are the terminal's: nothing
  // draws the screen again, nor leaves it once more for a stop.
  os::ConsoleGiveBack();
  SayUnderPicture(ExactFiguresText(ScreenIsTerminal() ? FieldsShown::kAbove : FieldsShown::kElsewhere));
  save_streams();
  SayUnderPicture(ResultsText());
}

}  // namespace control
