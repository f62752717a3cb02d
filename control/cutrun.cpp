#include "control/cutrun.h"

#include "console/notice.h"
#include "control/record.h"
#include "report/report.h"

namespace control {

void EndCutRun(int signal, const char* why) {
  report::CutReportShort(why);
  SaveRecord(signal == 0 ? 2 : 128 + signal, "cut short");
  if (signal == 0) console::KeepNotice("the keyboard input ended before the run was complete");
  console::PrintNotices();
}

}  // namespace control
