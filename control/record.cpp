#include "control/record.h"

#include <cstdio>

#include "build_info.h"
#include "console/notice.h"
#include "control/data.h"
#include "control/fields.h"
#include "control/sequence.h"
#include "disktest/disktest.h"
#include "disktest/status.h"
#include "disktest/table.h"
#include "disktest/tdata.h"
#include "os/drives.h"
#include "report/record.h"
#include "report/report.h"

namespace control {

const char* record_path = nullptr;

namespace {

// The phases after which each value is known.
constexpr int kForm = 4;
constexpr int kCpu = 6;
constexpr int kCpuShown = 7;
constexpr int kDisk = 8;
constexpr int kDiskShown = 9;

void FillTestRecord(int n, report::TestRecord& r) {
  using namespace disktest;
  const TestSetup& t = kTests[n];
  const TDATA& d = test_data[n];
  r.size = t.record_size;
  r.records = t.record_count;
  // A test's values are its own until it has published its end.
  bool done = (FLAGA.load(std::memory_order_acquire) & t.bit) == 0;
  bool failed = (failed_tests.load(std::memory_order_acquire) & t.bit) != 0;
  bool undeleted = (undeleted_tests.load(std::memory_order_acquire) & t.bit) != 0;
  if (!done && !failed) return;
  r.failed = failed || undeleted;
  r.write_measured = done || (failed && kSteps[failures[n].step].read_phase);
  r.read_measured = done;
  if (r.write_measured) {
    r.write_ns = d.t1_ns - d.t0_ns;
    r.write_ms = d.T1 - d.T0;
  }
  if (r.read_measured) {
    r.read_ns = d.t3_ns - d.t2_ns;
    r.read_ms = d.T3 - d.T2;
  }
  if (r.failed) {
    r.step = kSteps[failures[n].step].name;
    r.errname = failures[n].errno_name ? failures[n].errno_name : "";
    r.reason = failures[n].line + failures[n].reason_at;
  }
}

}  // namespace

bool SaveRecord(int exit, const char* status) {
  if (!record_path) return true;
  int done = phases_done.load();
  if (done < kForm) return true;  // a run that never got past the form
  report::RunRecord run;
  run.version = VORLA_VERSION;
  run.start_epoch = static_cast<std::int64_t>(info_segment->time[0] | static_cast<os::ULONG>(info_segment->time[1]) << 16);
  run.exit = exit;
  run.status = status;
  run.sync = disktest::device_mode;
  run.drive_letter = DRIVE;
  char dir[4096];
  if (os::DriveDirectory(DRIVE, dir, sizeof dir)) run.drive_dir = dir;
  const char* fields[] = {SYSTYP, DRVTYP, CTLTYP, CNAME, REM1, REM2, REM3};
  const std::size_t widths[] = {sizeof SYSTYP, sizeof DRVTYP, sizeof CTLTYP, sizeof CNAME,
                                sizeof REM1,   sizeof REM2,   sizeof REM3};
  for (int f = 0; f < 7; ++f) run.fields[f].assign(fields[f], widths[f]);
  if (done >= kCpu) {
    run.cpu_measured = true;
    run.cpu_loop_ns = time1_ns - time0_ns;
  }
  if (done >= kCpuShown) run.cpu_shown = cpu_shown.text;
  for (int n = 0; n < disktest::kTestCount; ++n) FillTestRecord(n, run.tests[n]);
  if (done >= kDisk) {
    run.disk_measured = true;
    run.disk_ns = disktest::time3_ns - disktest::time2_ns;
  }
  if (done >= kDiskShown) run.disk_shown = disk_shown.text;
  run.report_offset = report::ReportOffset();
  char why[512];
  if (report::AppendRecord(record_path, run, why, sizeof why) == os::NO_ERROR) return true;
  char message[600];
  std::snprintf(message, sizeof message, "%s: the record was not written", why);
  console::Notice(message);
  return false;
}

}  // namespace control
