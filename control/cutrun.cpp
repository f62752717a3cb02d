/*
 * Closes the report and saves the record first, because the line under the picture names only
 * files written by then.
 */
#include "control/cutrun.h"

#include "console/notice.h"
#include "control/end_lines.h"
#include "control/record.h"
#include "report/report.h"

namespace control {

void EndCutRun(int /*signal*/, int exit_code, const char* why) {
  report::CutReportShort(why);
  SaveRecord(exit_code, report::RunStatus::kCutShort);
  SaveStreams();
  SayUnderPicture(CutShortText(why));
  console::PrintNotices();
}

}  // namespace control
