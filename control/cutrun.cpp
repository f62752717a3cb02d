#include "control/cutrun.h"

#include "console/notice.h"
#include "control/record.h"
#include "report/report.h"

namespace control {

void CUTRUN(int signal, const char* why) {
  report::LOGCUT(why);
  RECORD(signal == 0 ? 2 : 128 + signal, "cut short");
  if (signal == 0) console::NOTKEP("the keyboard input ended before the run was complete");
  console::NOTOUT();
}

}  // namespace control
