#include "console/output.h"
#include "control/phases.h"
#include "control/record.h"
#include "control/screen_end.h"
#include "control/sequence.h"
#include "disktest/disktest.h"
#include "disktest/table.h"
#include "os/terminal.h"
#include "report/report.h"
#include "report/texts.h"

namespace control {

int run_result = 0;

void Finish() {
  // The run's end has one owner from here: a signal now cannot write a
  // second record or a cut short line.
  os::TerminalEnding();
  if (disktest::device_mode) report::LOGIT(report::kSyncModeText);
  LogLatencies();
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
  console::SENDIT(kScreenEnd);
}

}  // namespace control
