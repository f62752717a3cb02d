/*
 * Turns the phases of a run into plain lines on one stream and a single redrawn progress row on
 * standard error. StartBatchLines sets the stream and the progress flag that the rest reads, so it
 * comes before the first run. BatchPhase then picks what to say: the start of a phase gives a
 * heading or progress, its end gives results. Output lines go through BatchLine or Rows, which
 * wipe the progress row first so that the two never share a terminal row.
 */
#include "control/batch_lines.h"

#include <cstring>

#include "console/notice.h"
#include "control/exact_figures.h"
#include "control/fields.h"
#include "control/phases.h"
#include "control/record.h"
#include "control/results_text.h"
#include "disktest/progress.h"
#include "disktest/test_setup.h"
#include "os/drives.h"
#include "os/sysinfo.h"
#include "os/terminal_text.h"
#include "report/report.h"
#include "report/texts.h"

namespace control {

namespace {

std::FILE* out = nullptr;
bool progress = false;
// True while a progress row stands on the terminal; without one, ClearProgress sends no escape
// sequences.
bool progress_shown = false;
std::string round_name;

// The progress line is one row of the terminal, drawn over itself.
constexpr std::size_t kProgressWidth = 79;

void ClearProgress() {
  if (!progress_shown) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  progress_shown = false;
}

// Also the listener for the screen's hints. The text is escaped before it is cut, so the limit
// counts what is really written.
void Progress(const char* text) {
  if (!progress) return;
  std::string line = os::TerminalSafe(text);
  if (line.size() > kProgressWidth) line.resize(kProgressWidth);
  std::fprintf(stderr, "\r\x1b[K%s", line.c_str());
  std::fflush(stderr);
  progress_shown = true;
}

// With a round name set this gives, for example, "round 2 of 5: the disk tests".
void ProgressOf(const char* what) {
  Progress(round_name.empty() ? what : (round_name + ": " + what).c_str());
}

// The screen's rows of the results box, as lines.
void Rows(int first, int last) {
  if (!out) return;
  ClearProgress();
  PrintResultRows(out, first, last);
  std::fflush(out);
}

// What is tested: the drive and its directory (as the drive check holds
// it), the file system and the device under it, and the mode.
void SayDrive() {
  char dir[4096];
  bool mapped = os::DriveDirectory(DRIVE, dir, sizeof dir);
  os::DriveInfo info = os::QueryHeldDrive(DRIVE);
  // The held drive's own path comes first; dir is read only when DriveDirectory reported success.
  std::string path = !info.path.empty() ? info.path : mapped ? dir : "";
  BatchLine(std::string("Drive ") + DRIVE + ": " + os::TerminalSafe(path));
  std::string fs = info.fs.empty() ? "not known" : os::TerminalSafe(info.fs);
  if (!info.device.empty()) fs += " on " + os::TerminalSafe(info.device);
  BatchLine("File system: " + fs);
  std::string device;
  // Several disks under one file system are joined with commas, a known model in brackets after
  // its name.
  for (const os::BlockDisk& disk : info.disks) {
    if (!device.empty()) device += ", ";
    device += os::TerminalSafe(disk.name);
    if (!disk.model.empty()) device += " (" + os::TerminalSafe(disk.model) + ")";
  }
  BatchLine("Device: " + (device.empty() ? std::string("not known") : device));
  std::string mode =
      disktest::device_mode ? disktest::kDeviceModeHint : "cached writes and reads (the file cache)";
  if (disktest::device_mode && info.in_memory)
    mode.append(report::kModeNoteText.bytes, report::kModeNoteText.count)
        .append(report::kInMemoryText.bytes, report::kInMemoryText.count);
  BatchLine("Mode: " + mode);
}

// Where a file went: "Record: run.json (appended)".
void SayFile(const char* what, const char* path, bool written, const char* how) {
  // A null path means the file was not asked for, so it gets no line.
  if (!path) return;
  std::string name = std::strcmp(path, "-") == 0 ? "standard output" : os::TerminalSafe(path);
  BatchLine(std::string(what) + ": " + name + (written ? how : " (not written)"));
}

void SayEnd() {
  BatchLine(std::string("Status: ") + report::StatusWord(run_status));
  // The results' rows stand above it.
  for (const std::string& line :
       os::TerminalWrap(ExactFiguresText(FieldsShown::kAbove), console::kLineColumns, "  "))
    BatchLine(line);
  SayFile("Report", report::LOGNAM, !report::ReportFailed(), " (appended)");
  SayFile("Record", record_path, saved_files.record, " (appended)");
  SayFile("Metrics", metrics_path, saved_files.metrics, " (replaced)");
}

}  // namespace

void StartBatchLines(std::FILE* lines, bool show_progress) {
  out = lines;
  progress = show_progress;
  // Registered even when progress is off, as Progress checks the flag itself.
  console::SetHintListener(Progress);
}

void SetBatchRound(const std::string& name) { round_name = name; }

void BatchLine(const std::string& text) {
  if (!out) return;
  ClearProgress();
  std::fprintf(out, "%s\n", text.c_str());
  std::fflush(out);
}

void BatchPhase(Phase phase, bool done) {
  if (!done) {
    if (phase == Phase::kReport && !round_name.empty()) {
      std::string heading = round_name;
      // Works on a copy, so progress keeps the lower-case name. The sum holds only for a first
      // letter a to z: 'r' becomes 'R', giving "Round 2 of 5".
      heading[0] = static_cast<char>(heading[0] - 'a' + 'A');
      BatchLine(heading);
    }
    if (phase == Phase::kCpuTiming) ProgressOf("the processor loop");
    if (phase == Phase::kDiskTests) ProgressOf("the disk tests");
    return;
  }
  switch (phase) {
    case Phase::kHeader:
      SayDrive();
      break;
    case Phase::kCpuFigure:
      Rows(kCpuRow, kCpuRow);
      break;
    case Phase::kDiskTests:
      Rows(kFirstTableRow, kLastTableRow);
      break;
    case Phase::kDiskFigure:
      Rows(kDiskRow, kDiskRow);
      break;
    case Phase::kFinish:
      SayEnd();
      // With no output stream BatchLine returns before it clears anything, so the last progress
      // row has to be wiped here.
      ClearProgress();
      break;
    default:
      break;
  }
}

}  // namespace control
