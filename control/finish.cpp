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

int RESULT = 0;

void FINISH() {
  if (disktest::SYNC) report::LOGIT(report::MSGMOD);
  report::LOGCLS();
  RESULT = report::LOGBAD() || disktest::TSTERR() ? 1 : 0;
  // A record that cannot be written fails the run (it cannot say so
  // itself).
  if (!RECORD(RESULT, RESULT == 0 ? "complete" : "failed")) RESULT = 1;
  console::SETCRS(kHome);
  console::SENDIT(console::MSG04A);
  console::SETCRS(kBelow);
}

}  // namespace control
