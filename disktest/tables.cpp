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
using console::TEXT;

constexpr TEXT MSGNON = MakeText("      ");  // a phase that never ran

// One row's six characters: the time, or the mark of a phase that failed
// or never ran.
void LOGTIM(int n, bool read) {
  const TDATA& d = TDATAS[n];
  if (FLAGB.load(std::memory_order_relaxed) & TESTS[n].BIT) {
    bool in_read = STEPS[FAILS[n].STP].READ;
    if (in_read == read) return report::LOGIT(MSGFLD);
    if (read) return report::LOGIT(MSGNON);  // failed while writing
    // failed while reading: the write time was measured
  }
  console::CVTRJ(read ? d.T3 - d.T2 : d.T1 - d.T0, 6);
  report::LOGIT(console::DBUF, 6);
}

void LOGTAB(TEXT head, bool read) {
  report::LOGIT(head);
  for (int n = 0; n < NTESTS; ++n) {
    report::LOGIT(TESTS[n].ROW);
    LOGTIM(n, read);
    report::LOGIT(report::MSG02A);
  }
}

// "VORLA003.TMP: write failed: No space left on device"
void LOGWHY(int n) {
  const char* why = FAILS[n].WHY;
  report::LOGIT(why, static_cast<USHORT>(std::strlen(why)));
  report::LOGIT(report::MSG02A);
}

}  // namespace

void LOGTBL() {
  LOGTAB(report::MSG33A, false);
  LOGTAB(report::MSG39A, true);
  for (int n = 0; n < NTESTS; ++n) {
    USHORT said = FLAGB.load(std::memory_order_relaxed) | FLAGD.load(std::memory_order_relaxed);
    if (said & TESTS[n].BIT) LOGWHY(n);
  }
}

}  // namespace disktest
