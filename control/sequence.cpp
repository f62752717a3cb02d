#include "control/sequence.h"

#include "console/output.h"
#include "control/cpu.h"
#include "control/data.h"
#include "control/fields.h"
#include "control/phases.h"
#include "disktest/disktest.h"
#include "report/report.h"

namespace control {

namespace {

constexpr void (*PHASES[])() = {
    report::LOGOPN,    // 1  start the report
    SCREEN1,           // 2  background and description box
    HEADER,            // 3  run header
    FORM,              // 4  test description form
    SCREEN2,           // 5  results box
    CPUTIM,            // 6  processor loop
    CPUFIG,            // 7  CPU figure
    disktest::DSKTST,  // 8  disk tests
    DSKFIG,            // 9  disk subsystem figure
    FINISH,            // 10 end of the run
};

}  // namespace

int VORLA() {
  DATINI();
  FLDINI();
  report::LOGINI();
  disktest::TSTINI();
  for (auto phase : PHASES) phase();
  return report::LOGBAD() || disktest::TSTBAD() ? 1 : 0;
}

}  // namespace control
