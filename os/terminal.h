// The keyboard's terminal: raw input while the run needs keys, the saved
// settings restored on every way out, and the signals that end, stop or
// continue the run, taken on a thread of the layer's own.
#pragma once

namespace os {

// Blocks the signals in the calling thread (and so in every thread started
// after it) and starts the thread that waits for them. Called once, before
// any other thread starts.
void TerminalInstall();

// Switches standard input, when it is a terminal, to non-canonical input
// without echo; the first call saves the settings. Keeps the signal keys.
void TerminalRaw();

// Puts back the saved settings, dropping keys typed but not read. Safe to
// call more than once.
void TerminalRestore();

// Leaves the screen as the run's own end does: cursor on row 24, column 1,
// colours reset, then the cursor below the box for the shell's prompt.
void TerminalScreenEnd();

// The end of a run cut short by a signal (its number) or by the end of the
// keyboard input (0): no thread draws any more, the screen and the terminal
// are given back, the test files removed, the program's handler called,
// and the process ends (by the same signal, or with code 2). Runs once;
// a second caller waits for the first to end the process.
[[noreturn]] void TerminalCut(int signal);

// Taken by the normal end of the process, so that it and a cut short run
// never overlap.
void TerminalEnding();

}  // namespace os
