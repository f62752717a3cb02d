// What the phases of a run share beyond their own data: how far the run
// got, and the stops of the process that fell in its timed phases. Read by
// the end of the run, its record and a signal's cut short end.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace control {

// The phases by their number in the run.
enum class Phase : int {
  kReport = 1,  // start the report
  kScreen,      // background and description box
  kHeader,      // run header
  kForm,        // test description form
  kResultsBox,  // results box
  kCpuTiming,   // processor loop
  kCpuFigure,   // CPU figure
  kDiskTests,   // disk tests
  kDiskFigure,  // disk subsystem figure
  kFinish,      // end of the run
};

// The phases done so far (0 to 10), for the end of a run cut short.
extern std::atomic<int> phases_done;

// Whether a stop of the process fell in the processor loop or the disk
// tests, and how long the stops there lasted (stop_known: every one of
// them was timed). Set by the main thread after each timed phase.
extern std::atomic<bool> cpu_stopped, disk_stopped, stop_known;
extern std::atomic<std::uint64_t> stopped_ns;
// The report's lines for those stops, each with its line end (main thread).
extern std::string stop_lines;

// Whether `done` phases include the phase p.
constexpr bool Includes(int done, Phase p) { return done >= static_cast<int>(p); }

}  // namespace control
