#include "console/output.h"
#include "control/phases.h"
#include "disktest/table.h"
#include "report/report.h"
#include "report/texts.h"

namespace control {

namespace {

constexpr os::USHORT kHome = 0x1700;   // row 24, column 1
constexpr os::USHORT kBelow = 0x1800;  // row 25: the shell's prompt comes under the box

}  // namespace

void FINISH() {
  if (disktest::SYNC) report::LOGIT(report::MSGMOD);
  report::LOGCLS();
  console::SETCRS(kHome);
  console::SENDIT(console::MSG04A);
  console::SETCRS(kBelow);
}

}  // namespace control
