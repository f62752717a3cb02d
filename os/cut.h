// A run cut short, by a signal or by the end of the keyboard input: the
// code the process ends with, and the program's part, which the layer
// calls on the way out (os/terminal.h).
#pragma once

namespace os {

// The code a cut short run ends with: 2 when the keyboard input ended
// (signal 0), else 128 plus the signal's number, as the shell sees a
// process the signal ended.
int CutExitCode(int signal);

// Why a run that ended with that code was cut short, in the words the
// handler below is given ("interrupted (SIGINT)"); null for a code no cut
// ends with.
const char* CutReason(int exit_code);

// The program's part: called once, on the thread that ends the run, after
// the screen and the terminal have been given back and the test files
// removed, with the signal's number (0 when the keyboard input ended), the
// code the process will end with, and why in a few words ("interrupted
// (SIGINT)"). The process ends when it returns.
void SetCutHandler(void (*handler)(int signal, int exit_code, const char* why));

// Calls the handler set, if any.
void CutHandler(int signal, int exit_code);

}  // namespace os
