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

bool RECBAD = false;

void FINISH() {
  if (disktest::SYNC) report::LOGIT(report::MSGMOD);
  report::LOGCLS();
  int code = report::LOGBAD() || disktest::TSTERR() ? 1 : 0;
  RECBAD = !RECORD(code, code == 0 ? "complete" : "failed");
  console::SETCRS(kHome);
  console::SENDIT(console::MSG04A);
  console::SETCRS(kBelow);
}

}  // namespace control
