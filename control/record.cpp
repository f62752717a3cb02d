#include "control/record.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "build_info.h"
#include "console/notice.h"
#include "control/cpu.h"
#include "control/data.h"
#include "control/diskfig.h"
#include "control/fields.h"
#include "control/run_state.h"
#include "disktest/disktest.h"
#include "disktest/latency_record.h"
#include "disktest/outcome.h"
#include "disktest/test_setup.h"
#include "os/sysinfo.h"
#include "report/file_write.h"
#include "report/latency_line.h"
#include "report/metrics.h"
#include "report/report.h"

namespace control {

const char* record_path = nullptr;
const char* metrics_path = nullptr;
SavedFiles saved_files;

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
  r.write_latency = disktest::PhaseLatencyRecord(n, false, o.write_measured);
  r.read_latency = disktest::PhaseLatencyRecord(n, true, o.read_measured);
  // A file left behind is a failure of the test too, though its times stand.
  r.failed = o.state == disktest::TestState::kFailed || o.file_left;
  if (r.failed) {
    r.step = o.step;
    r.errname = o.errno_name ? o.errno_name : "";
    r.reason = o.reason;
  }
}

report::RunRecord GatherRecord(int done, int exit, report::RunStatus status) {
  report::RunRecord run;
  run.version = VORLA_VERSION;
  run.start_seconds = static_cast<std::int64_t>(info_segment->time[0] |
                                                static_cast<std::uint32_t>(info_segment->time[1]) << 16);
  run.start = os::IsoLocalTime(run.start_seconds);
  run.end_seconds = os::SecondsNow();
  run.exit = exit;
  run.status = status;
  run.sync = disktest::device_mode;
  run.host = os::QueryHost();
  run.drive_letter = DRIVE;
  run.drive = os::QueryHeldDrive(DRIVE);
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
  if (!stop_known.load()) run.stopped_ns.reset();
  else run.stopped_ns = stopped_ns.load();
  return run;
}

// A file the run writes at its end, by its option.
struct Output {
  const char* path;
  os::OutputUse use;
  std::uint16_t (*write)(const char*, const os::OutputPlan&, const report::RunRecord&, char*, std::size_t);
  const char* lost;  // said after the reason when it is not written
  bool* written;     // set once it is
};

// A stream's write, kept until the screen has been given back: on the
// terminal the screen is drawn on, it would land in the picture.
struct Waiting {
  Output output;
  os::OutputPlan plan;
  report::RunRecord run;
};
std::vector<Waiting> waiting;

// Writes one by the verdict on it now, or keeps a stream's for
// SaveStreams; false when it failed, which say was given.
bool Save(const Output& o, const report::RunRecord& run, bool later, void (*say)(const char*)) {
  char why[512];
  os::OutputPlan plan;
  std::uint16_t rc = report::JudgeOutput(o.path, o.use, &plan, why, sizeof why);
  if (rc == os::kNoError && later && report::IsStream(plan)) {
    waiting.push_back({o, std::move(plan), run});
    return true;
  }
  if (rc == os::kNoError) rc = o.write(o.path, plan, run, why, sizeof why);
  *o.written = rc == os::kNoError;
  if (rc == os::kNoError) return true;
  char message[600];
  std::snprintf(message, sizeof message, "%s: %s", why, o.lost);
  say(message);
  return false;
}

}  // namespace

bool SaveRecord(int exit, report::RunStatus status) {
  waiting.clear();
  saved_files = SavedFiles{};
  if (!record_path && !metrics_path) return true;
  int done = phases_done.load();
  if (!Includes(done, Phase::kForm)) return true;  // a run that never got past the form
  report::RunRecord run = GatherRecord(done, exit, status);
  bool saved = true;
  if (record_path) {
    auto append = [](const char* path, const os::OutputPlan& plan, const report::RunRecord& r, char* why,
                     std::size_t size) { return report::AppendRecord(path, plan, r, why, size); };
    saved =
        Save({record_path, os::OutputUse::kAppend, append, "the record was not written", &saved_files.record},
             run, true, console::Notice);
  }
  // The monitoring is told of a record that failed as of any failure (of
  // one written now: a stream's is written after the metrics).
  if (!saved && run.status == report::RunStatus::kComplete) {
    run.status = report::RunStatus::kFailed;
    run.exit = 1;
  }
  if (metrics_path) {
    auto write = [](const char* path, const os::OutputPlan& plan, const report::RunRecord& r, char* why,
                    std::size_t size) { return report::WriteMetrics(path, plan, r, why, size); };
    if (!Save({metrics_path, os::OutputUse::kWhole, write, "the metrics were not written",
               &saved_files.metrics},
              run, true, console::Notice))
      saved = false;
  }
  return saved;
}

bool SaveStreams() {
  bool saved = true;
  for (const Waiting& w : waiting) {
    if (!Save(w.output, w.run, false, console::KeepNotice)) saved = false;
  }
  waiting.clear();
  return saved;
}

}  // namespace control
