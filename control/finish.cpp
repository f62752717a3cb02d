#include "console/output.h"
#include "control/phases.h"
#include "report/report.h"

namespace control {

namespace {

constexpr os::USHORT kHome = 0x1700;     // row 24, column 1
constexpr os::USHORT kMessage = 0x1800;  // row 25, which the screens leave blank

}  // namespace

void FINISH() {
  report::LOGCLS();
  if (report::LOGBAD()) {
    char message[160];
    report::LOGWHY(message, sizeof message);
    console::SENDIT(console::MSG04A);
    console::SETCRS(kMessage);
    unsigned short n = 0;
    while (message[n] && n < 79) ++n;
    console::SENDIT(message, n);
  }
  console::SETCRS(kHome);
  console::SENDIT(console::MSG04A);
}

}  // namespace control
