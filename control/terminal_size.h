// The screen's size and how a terminal of a given size shows it: whole
// (80 x 25 or more), folded (80 x 24: the picture fills the rows and a
// message that would stand on row 25 is drawn over row 24 while it
// stands), or not at all (smaller: a note stands instead, and the run goes
// on).
#pragma once

#include <cstdio>

#include "console/messages.h"
#include "os/os.h"

namespace control {

inline constexpr int kScreenColumns = 80, kScreenRows = 25;

enum class Fit { kWhole, kFolded, kTooSmall };

Fit FitOf(int columns, int rows);

// At the start, before anything is drawn: a terminal on standard output
// too small for the screen is refused (said on err, with how to get a
// larger one; false); else the screen is set up to fit it, and to follow
// its size through the run.
bool FitTerminal(std::FILE* err);

// How the terminal showed the screen when its size was last told (kWhole
// when standard output is not a terminal).
Fit CurrentFit();

// The bytes that leave the screen for the shell as the terminal now
// shows it (control/screen_end.h).
console::Text ScreenEndNow();

// Standard output is a terminal, as the system tells it.
bool ScreenIsTerminal();
// The same for any handle (standard error).
bool IsTerminal(os::FileHandle handle);

// No screen for this process (the batch mode): the run draws only into the
// kept screen, which its plain lines are read from; nothing of it reaches
// standard output. Before anything is drawn.
void HideScreen();
// Whether the screen is drawn on standard output (no HideScreen).
bool ScreenShown();

}  // namespace control
