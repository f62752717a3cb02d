#include "control/showlog.h"

#include "console/output.h"
#include "report/report.h"

namespace control {

void SHOWLOG(os::ULONG value, os::USHORT width, os::USHORT position) {
  os::USHORT n = console::SHOWLJ(value, width, position);
  report::LOGIT(console::DBUF, n);
}

void SENDLOG(console::TEXT text) {
  console::SENDIT(text);
  report::LOGIT(text);
}

}  // namespace control
