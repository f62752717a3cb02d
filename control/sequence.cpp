#include "control/sequence.h"

#include "console/notice.h"
#include "console/output.h"
#include "control/cutrun.h"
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

std::atomic<int> PHASE{0};

int VORLA() {
  DATINI();
  FLDINI();
  console::NOTINI();
  report::LOGINI();
  disktest::TSTINI();
  PHASE.store(0);
  RESULT = 0;
  os::DosSetCutHandler(CUTRUN);
  for (auto phase : PHASES) {
    phase();
    PHASE.fetch_add(1);
    // Two runs at once would distort each other's times.
    if (report::LOGBSY()) {
      console::NOTICE("another vorla run is using VORLA.LOG here");
      return 1;
    }
  }
  return RESULT;
}

}  // namespace control
