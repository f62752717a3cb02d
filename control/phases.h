// The phases that the sequence runs, each owned by its subsystem.
#pragma once

#include <cstddef>

#include "report/record.h"

namespace control {

void ShowScreen();  // phase 2: background, information segment, description box
void RunHeader();   // phase 3: date, time, drive, operating system
// Whether the drive of a letter is ready, as the drive field checks it;
// when not, why into `why` ("drive D: VORLA_DRIVE_D is not set").
bool DriveReady(char letter, char* why, std::size_t size);
void RunForm();  // phase 4: the description fields
// The fields that hold text before the form opens (given on the command
// line, or answered in an earlier round), drawn into the description box.
void ShowGivenFields();
void ShowResultsBox();  // phase 5: results box over the description box
void DiskFigure();      // phase 9: the disk subsystem figure
void Finish();          // phase 10: report closed, record appended, cursor below the box

// The run's result code, as the finish finds it: 0 for a complete run, 1
// when something failed (a disk test, the report, the record).
extern int run_result;
// How it ended (complete, failed, stopped), as its metrics say.
extern report::RunStatus run_status;

}  // namespace control
