#include "control/cutrun.h"

#include "console/notice.h"
#include "control/record.h"
#include "report/report.h"

namespace control {

void EndCutRun(int signal, int exit_code, const char* why) {
  report::CutReportShort(why);
  SaveRecord(exit_code, report::RunStatus::kCutShort);
  SaveStreams();
  if (signal == 0) console::KeepNotice("the keyboard input ended before the run was complete");
  console::PrintNotices();
}

}  // namespace control
