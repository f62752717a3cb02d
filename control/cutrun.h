// The program's part of a run cut short by a signal or by the end of the
// keyboard input: the handler os::SetCutHandler takes.
#pragma once

#include "os/cut.h"

namespace control {

// signal: its number, or 0 when the keyboard input ended; exit_code: the
// code the layer ends the process with; why: in a few words. Ends the
// report with a line that says so and why, records the run with that
// code, says under the picture that the run was cut short and where its
// results went, and writes the run's messages to standard error.
void EndCutRun(int signal, int exit_code, const char* why);

}  // namespace control
