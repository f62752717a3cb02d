// The keyboard's terminal: raw input while the run needs keys, and the saved
// settings restored on every way out, signals included.
#pragma once

namespace os {

// Installs the handlers for the ways out (normal end, SIGINT, SIGTERM,
// SIGHUP, SIGQUIT). Called once before the run.
void TerminalInstall();

// Switches standard input, when it is a terminal, to non-canonical input
// without echo; the first call saves the settings. Keeps the signal keys.
void TerminalRaw();

// Puts back the saved settings, dropping keys typed but not read. Safe to
// call more than once and from a signal handler.
void TerminalRestore();

// Leaves the screen as the run's own end does: cursor on row 24, column 1,
// colours reset. For the ways out that skip that end; safe in a signal
// handler.
void TerminalScreenEnd();

}  // namespace os
