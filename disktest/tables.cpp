#include "disktest/tables.h"

#include <cstring>

#include "console/output.h"
#include "disktest/status.h"
#include "disktest/tdata.h"
#include "report/report.h"
#include "report/texts.h"

namespace disktest {

namespace {

using console::MakeText;
using console::Text;

constexpr Text kNotRun = MakeText("      ");  // a phase that never ran

// One row's six characters: the time, or the mark of a phase that failed
// or never ran.
void LogTime(int n, bool read) {
  const TDATA& d = test_data[n];
  if (failed_tests.load(std::memory_order_relaxed) & kTests[n].bit) {
    bool in_read = kSteps[failures[n].step].read_phase;
    if (in_read == read) return report::LOGIT(kFailedText);
    if (read) return report::LOGIT(kNotRun);  // failed while writing
    // failed while reading: the write time was measured
  }
  console::CVTRJ(read ? d.T3 - d.T2 : d.T1 - d.T0, 6);
  report::LOGIT(console::DBUF, 6);
}

void LogTable(Text head, bool read) {
  report::LOGIT(head);
  for (int n = 0; n < kTestCount; ++n) {
    report::LOGIT(kTests[n].report_row);
    LogTime(n, read);
    report::LOGIT(report::MSG02A);
  }
}

// "VORLA003.TMP: write failed: No space left on device"
void LogFailure(int n) {
  const char* why = failures[n].line;
  report::LOGIT(why, static_cast<USHORT>(std::strlen(why)));
  report::LOGIT(report::MSG02A);
}

}  // namespace

void LogTables() {
  LogTable(report::MSG33A, false);
  LogTable(report::MSG39A, true);
  for (int n = 0; n < kTestCount; ++n) {
    USHORT said = failed_tests.load(std::memory_order_relaxed) | undeleted_tests.load(std::memory_order_relaxed);
    if (said & kTests[n].bit) LogFailure(n);
  }
}

}  // namespace disktest
