#include "control/record.h"

#include <cstdio>

#include "build_info.h"
#include "console/notice.h"
#include "control/cpu.h"
#include "control/data.h"
#include "control/diskfig.h"
#include "control/fields.h"
#include "control/sequence.h"
#include "disktest/disktest.h"
#include "disktest/outcome.h"
#include "disktest/table.h"
#include "os/drives.h"
#include "os/sysinfo.h"
#include "report/report.h"

namespace control {

const char* record_path = nullptr;

namespace {

void FillTestRecord(int n, report::TestRecord& r) {
  const disktest::TestSetup& t = disktest::kTests[n];
  r.size = t.record_size;
  r.records = t.record_count;
  disktest::TestOutcome o = disktest::Outcome(n);
  r.write_measured = o.write_measured;
  r.read_measured = o.read_measured;
  r.write_ns = o.write_ns;
  r.read_ns = o.read_ns;
  r.write_ms = o.write_ms;
  r.read_ms = o.read_ms;
  // A file left behind is a failure of the test too, though its times stand.
  r.failed = o.state == disktest::TestState::kFailed || o.file_left;
  if (r.failed) {
    r.step = o.step;
    r.errname = o.errno_name ? o.errno_name : "";
    r.reason = o.reason;
  }
}

}  // namespace

bool SaveRecord(int exit, report::RunStatus status) {
  if (!record_path) return true;
  int done = phases_done.load();
  if (!Includes(done, Phase::kForm)) return true;  // a run that never got past the form
  report::RunRecord run;
  run.version = VORLA_VERSION;
  run.start = os::IsoLocalTime(static_cast<std::int64_t>(
      info_segment->time[0] | static_cast<std::uint32_t>(info_segment->time[1]) << 16));
  run.exit = exit;
  run.status = status;
  run.sync = disktest::device_mode;
  run.host = os::QueryHost();
  run.drive_letter = DRIVE;
  char dir[4096];
  run.drive = os::QueryDrive(os::DriveDirectory(DRIVE, dir, sizeof dir) ? dir : "");
  for (int f = 0; f < report::kFieldCount; ++f)
    run.fields[f].assign(kFormFields[f].text, kFormFields[f].width);
  if (Includes(done, Phase::kCpuTiming)) {
    run.cpu_measured = true;
    run.cpu_loop_ns = time1_ns - time0_ns;
    run.cpu_figure = ExactCpuFigure();
  }
  if (Includes(done, Phase::kCpuFigure)) run.cpu_shown = cpu_shown.text;
  for (int n = 0; n < disktest::kTestCount; ++n) FillTestRecord(n, run.tests[n]);
  if (Includes(done, Phase::kDiskTests)) {
    run.disk_measured = true;
    run.disk_ns = disktest::time3_ns - disktest::time2_ns;
    run.disk_figure = ExactDiskFigure();
  }
  if (Includes(done, Phase::kDiskFigure)) run.disk_shown = disk_shown.text;
  run.report_offset = report::ReportOffset();
  char why[512];
  if (report::AppendRecord(record_path, run, why, sizeof why) == os::kNoError) return true;
  char message[600];
  std::snprintf(message, sizeof message, "%s: the record was not written", why);
  console::Notice(message);
  return false;
}

}  // namespace control
