#include "console/output.h"
#include "control/phases.h"
#include "control/record.h"
#include "disktest/disktest.h"
#include "disktest/table.h"
#include "report/report.h"
#include "report/texts.h"

namespace control {

namespace {

constexpr os::USHORT kHome = 0x1700;   // row 24, column 1
constexpr os::USHORT kBelow = 0x1800;  // row 25: the shell's prompt comes under the box

}  // namespace

int run_result = 0;

void Finish() {
  if (disktest::device_mode) report::LOGIT(report::kSyncModeText);
  report::CloseReport();
  run_result = report::ReportFailed() || disktest::AnyTestError() ? 1 : 0;
  // A record that cannot be written fails the run (it cannot say so
  // itself).
  if (!SaveRecord(run_result, run_result == 0 ? "complete" : "failed")) run_result = 1;
  console::SETCRS(kHome);
  console::SENDIT(console::MSG04A);
  console::SETCRS(kBelow);
}

}  // namespace control
