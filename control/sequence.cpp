#include "control/sequence.h"

#include <cstddef>
#include <iterator>

#include "console/notice.h"
#include "console/output.h"
#include "control/cpu.h"
#include "control/cutrun.h"
#include "control/data.h"
#include "control/fields.h"
#include "control/phases.h"
#include "disktest/disktest.h"
#include "report/report.h"

namespace control {

namespace {

// The disk tests are timed by the information segment the screen found.
void RunDiskTests() { disktest::RunDiskTests(info_segment); }

// One function per phase, in the order of Phase.
constexpr void (*kPhases[])() = {
    report::OpenReport, ShowScreen,   RunHeader,  RunForm, ShowResultsBox, TimeCpu,
    CpuFigure,          RunDiskTests, DiskFigure, Finish,
};
static_assert(std::size(kPhases) == static_cast<std::size_t>(Phase::kFinish));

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
