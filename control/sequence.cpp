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

// The disk tests are timed by the information segment the screen found.
void RunDiskTests() { disktest::RunDiskTests(info_segment); }

constexpr void (*kPhases[])() = {
    report::OpenReport,    // 1  start the report
    ShowScreen,        // 2  background and description box
    RunHeader,         // 3  run header
    RunForm,           // 4  test description form
    ShowResultsBox,    // 5  results box
    TimeCpu,           // 6  processor loop
    CpuFigure,         // 7  CPU figure
    RunDiskTests,      // 8  disk tests
    DiskFigure,        // 9  disk subsystem figure
    Finish,            // 10 end of the run
};

}  // namespace

std::atomic<int> phases_done{0};

int RunBenchmark() {
  ResetData();
  ResetFields();
  console::ResetNotices();
  report::ResetReport();
  disktest::ResetTests();
  phases_done.store(0);
  run_result = 0;
  os::SetCutHandler(EndCutRun);
  for (auto phase : kPhases) {
    phase();
    phases_done.fetch_add(1);
    // Two runs at once would distort each other's times.
    if (report::ReportBusy()) {
      console::Notice("another vorla run is using VORLA.LOG here");
      return 1;
    }
  }
  return run_result;
}

}  // namespace control
