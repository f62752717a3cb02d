// The keyboard's terminal: raw input while the run needs keys, the saved
// settings restored on every way out, and the signals that end, stop or
// continue the run, taken on a thread of the layer's own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// Blocks the signals in the calling thread (and so in every thread started
// after it) and starts the thread that waits for them. Called once, before
// any other thread starts.
void TerminalInstall();

// Switches standard input, when it is a terminal, to non-canonical input
// without echo; the first call saves the settings. Keeps the signal keys.
void TerminalRaw();

// Puts back the saved settings, dropping keys typed but not read, the
// input's blocking mode (os/input_mode.h), and shows the cursor if the run
// hid it. Safe to call more than once; runs on every way out (the end, a
// signal, an exit).
void TerminalRestore();

// Hides the cursor of standard output, when it is a terminal, until
// TerminalRestore; it is shown while the run is stopped.
void TerminalHideCursor();

// The size of the terminal on standard output now; false when it cannot
// be told (not a terminal).
bool TerminalSize(int* columns, int* rows);

// Called on the signal thread after a continue or a resize, so that the
// program draws its screen again as the terminal's size allows; without
// one the screen is repainted (ConsoleRepaint).
void SetRedrawHandler(void (*handler)());

// The bytes that leave the screen as the program's own end leaves it, for
// a stop and for a run cut short; a copy is kept (up to kScreenEndMax
// bytes). Set at the start, and again when the way to end changes (any
// thread).
inline constexpr std::size_t kScreenEndMax = 64;
void TerminalSetScreenEnd(const char* bytes, std::size_t count);

// The end of a run cut short by a signal (its number) or by the end of the
// keyboard input (0): no thread draws any more, the screen and the terminal
// are given back, the test files removed, the program's handler called
// with the exit code of CutExitCode (os/cut.h), and the process ends: by
// the same signal, which the shell sees as that code, else with the code.
// Runs once; a second caller waits for the first to end the process.
[[noreturn]] void TerminalCut(int signal);

// The stops so far: each counted when our own SIGTSTP begins it, or, for
// a stop we did not take (SIGSTOP), when its SIGCONT comes; the stops whose
// length is known (from our SIGTSTP to the SIGCONT) and that length added
// up. Any thread; kept by the signal thread, so that nothing is added to
// the timed work.
struct TerminalStops {
  std::uint64_t count = 0;
  std::uint64_t timed = 0;
  std::uint64_t timed_ns = 0;
};
TerminalStops TerminalStopsSoFar();

// Taken by the run's own end, from its first step (before its record) to
// the process's exit, so that it and a cut short run never overlap: a
// signal after it waits for it, and the process ends with the run's own
// code. Later calls do nothing; called by one thread only.
void TerminalEnding();

// That end is over and another run follows in the same process (a round):
// a signal from now on cuts the new run. The thread that called
// TerminalEnding calls it.
void TerminalEndingOver();

}  // namespace os
