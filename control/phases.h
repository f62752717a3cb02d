// The phases that the sequence runs, each owned by its subsystem.
#pragma once

namespace control {

void ShowScreen();      // phase 2: background, information segment, description box
void RunHeader();       // phase 3: date, time, drive, operating system
void RunForm();         // phase 4: the description fields
void ShowResultsBox();  // phase 5: results box over the description box
void DiskFigure();      // phase 9: the disk subsystem figure
void Finish();          // phase 10: report closed, record appended, cursor below the box

// The run's result code, as the finish finds it: 0 for a complete run, 1
// when something failed (a disk test, the report, the record).
extern int run_result;

}  // namespace control
