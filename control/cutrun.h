// The program's part of a run cut short by a signal or by the end of the
// keyboard input.
#pragma once

namespace control {

// signal: its number, or 0 when the keyboard input ended; why: in a few
// words. Ends the report with a line that says so and why, and writes the
// run's messages to standard error.
void EndCutRun(int signal, const char* why);

}  // namespace control
