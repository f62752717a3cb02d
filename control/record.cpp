#include "control/record.h"

#include <cstdio>

#include "build_info.h"
#include "console/notice.h"
#include "control/data.h"
#include "control/fields.h"
#include "control/sequence.h"
#include "disktest/status.h"
#include "disktest/table.h"
#include "disktest/tdata.h"
#include "os/drives.h"
#include "report/record.h"
#include "report/report.h"

namespace control {

const char* JSONFN = nullptr;

namespace {

// The phases after which each value is known.
constexpr int kForm = 4;
constexpr int kCpu = 6;
constexpr int kCpuShown = 7;
constexpr int kDisk = 8;
constexpr int kDiskShown = 9;

void TSTREC(int n, report::RECTST& r) {
  using namespace disktest;
  const TEST& t = TESTS[n];
  const TDATA& d = TDATAS[n];
  r.size = t.SIZE;
  r.records = t.COUNT;
  // A test's values are its own until it has published its end.
  bool done = (FLAGA.load(std::memory_order_acquire) & t.BIT) == 0;
  bool failed = (FLAGB.load(std::memory_order_acquire) & t.BIT) != 0;
  bool undeleted = (FLAGD.load(std::memory_order_acquire) & t.BIT) != 0;
  if (!done && !failed) return;
  r.failed = failed || undeleted;
  r.write_measured = done || (failed && STEPS[FAILS[n].STP].READ);
  r.read_measured = done;
  if (r.write_measured) {
    r.write_ns = d.N1 - d.N0;
    r.write_ms = d.T1 - d.T0;
  }
  if (r.read_measured) {
    r.read_ns = d.N3 - d.N2;
    r.read_ms = d.T3 - d.T2;
  }
  if (r.failed) {
    r.step = STEPS[FAILS[n].STP].NAME;
    r.errname = FAILS[n].ERRN ? FAILS[n].ERRN : "";
    r.reason = FAILS[n].WHY + FAILS[n].RSN;
  }
}

}  // namespace

bool RECORD(int exit, const char* status) {
  if (!JSONFN) return true;
  int done = PHASE.load();
  if (done < kForm) return true;  // a run that never got past the form
  report::RECRUN run;
  run.version = VORLA_VERSION;
  run.start_epoch = static_cast<std::int64_t>(GINFO->time[0] | static_cast<os::ULONG>(GINFO->time[1]) << 16);
  run.exit = exit;
  run.status = status;
  run.sync = disktest::SYNC;
  run.drive_letter = DRIVE;
  char dir[4096];
  if (os::DriveDirectory(DRIVE, dir, sizeof dir)) run.drive_dir = dir;
  const char* fields[] = {SYSTYP, DRVTYP, CTLTYP, CNAME, REM1, REM2, REM3};
  const std::size_t widths[] = {sizeof SYSTYP, sizeof DRVTYP, sizeof CTLTYP, sizeof CNAME,
                                sizeof REM1,   sizeof REM2,   sizeof REM3};
  for (int f = 0; f < 7; ++f) run.fields[f].assign(fields[f], widths[f]);
  if (done >= kCpu) {
    run.cpu_measured = true;
    run.cpu_loop_ns = NTIME1 - NTIME0;
  }
  if (done >= kCpuShown) run.cpu_shown = CPUTXT.TEXT;
  for (int n = 0; n < disktest::NTESTS; ++n) TSTREC(n, run.tests[n]);
  if (done >= kDisk) {
    run.disk_measured = true;
    run.disk_ns = NTIME3 - NTIME2;
  }
  if (done >= kDiskShown) run.disk_shown = DSKTXT.TEXT;
  run.report_offset = report::LOGPOS();
  char why[512];
  if (report::RECAPP(JSONFN, run, why, sizeof why) == os::NO_ERROR) return true;
  char message[600];
  std::snprintf(message, sizeof message, "%s: the record was not written", why);
  console::NOTICE(message);
  return false;
}

}  // namespace control
