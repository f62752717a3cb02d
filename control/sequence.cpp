#include "control/sequence.h"

#include <cstddef>
#include <cstdio>
#include <iterator>

#include "console/editor.h"
#include "console/notice.h"
#include "console/output.h"
#include "control/cpu.h"
#include "control/cutrun.h"
#include "control/data.h"
#include "control/fields.h"
#include "control/phases.h"
#include "control/run_state.h"
#include "disktest/disktest.h"
#include "disktest/test_setup.h"
#include "os/key_decode.h"
#include "os/sysinfo.h"
#include "os/terminal.h"
#include "report/report.h"
#include "report/texts.h"

namespace control {

namespace {

// The disk tests are timed by the information segment the screen found,
// on the drive the drive check took.
void RunDiskTests() {
  disktest::drive_in_memory = os::DriveInMemory(DRIVE);
  disktest::RunDiskTests(info_segment);
}

// One function per phase, in the order of Phase.
constexpr void (*kPhases[])() = {
    report::OpenReport, ShowScreen,   RunHeader,  RunForm, ShowResultsBox, TimeCpu,
    CpuFigure,          RunDiskTests, DiskFigure, Finish,
};
static_assert(std::size(kPhases) == static_cast<std::size_t>(Phase::kFinish));

// A stop during a timed phase is in its times: said on row 25 and on
// standard error now, in the report after the disk figure.
void NoteStops(const os::TerminalStops& before, const char* phase, std::atomic<bool>& stopped) {
  os::TerminalStops after = os::TerminalStopsSoFar();
  if (after.count == before.count) return;
  stopped.store(true);
  std::uint64_t ns = after.timed_ns - before.timed_ns;
  stopped_ns.fetch_add(ns);
  bool timed = after.timed - before.timed == after.count - before.count;
  if (!timed) stop_known.store(false);
  char text[160];
  if (timed)
    std::snprintf(text, sizeof text, "%.*s for %.1f s during %s%.*s",
                  static_cast<int>(report::kStoppedText.count), report::kStoppedText.bytes,
                  static_cast<double>(ns) / 1e9, phase, static_cast<int>(report::kStopIncludedText.count),
                  report::kStopIncludedText.bytes);
  else
    std::snprintf(text, sizeof text, "%.*s during %s%.*s", static_cast<int>(report::kStoppedText.count),
                  report::kStoppedText.bytes, phase, static_cast<int>(report::kStopIncludedText.count),
                  report::kStopIncludedText.bytes);
  console::Notice(text);
  stop_lines.append(text).append("\r\n");
}

void (*phase_listener)(Phase, bool) = nullptr;

}  // namespace

void SetPhaseListener(void (*listener)(Phase phase, bool done)) { phase_listener = listener; }

int RunBenchmark() {
  ResetData();
  ResetFields();
  console::ResetNotices();
  report::ResetReport();
  disktest::ResetTests();
  phases_done.store(0);
  run_result = 0;
  cpu_stopped.store(false);
  disk_stopped.store(false);
  stop_known.store(true);
  stopped_ns.store(0);
  stop_lines.clear();
  os::SetCutHandler(EndCutRun);
  os::SetRefusedCharacterHandler(console::RefuseCharacter);
  os::TerminalEndingOver();  // an earlier round's end: a signal now cuts this run
  for (std::size_t i = 0; i < std::size(kPhases); ++i) {
    auto phase = kPhases[i];
    auto number = static_cast<Phase>(i + 1);
    if (phase_listener) phase_listener(number, false);
    os::TerminalStops before = os::TerminalStopsSoFar();
    phase();
    if (phase == TimeCpu) NoteStops(before, "the processor loop", cpu_stopped);
    if (phase == RunDiskTests) NoteStops(before, "the disk tests", disk_stopped);
    phases_done.fetch_add(1);
    if (phase_listener) phase_listener(number, true);
    // Two runs at once would distort each other's times.
    if (report::ReportBusy()) {
      console::Notice("another vorla run is using VORLA.LOG here");
      return 1;
    }
  }
  return run_result;
}

}  // namespace control
