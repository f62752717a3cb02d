// The screen's size and how a terminal of a given size shows it: whole
// (80 x 25 or more), folded (80 x 24: the picture fills the rows and a
// message that would stand on row 25 is drawn over row 24 while it
// stands), or not at all (smaller: a note stands instead, and the run goes
// on).
#pragma once

#include <cstdio>

#include "console/messages.h"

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

// The run's own end has left the screen (ScreenEndNow): from now on the
// terminal is the shell's and the lines under the picture, so a resize or
// a continue draws nothing, and a stop leaves the screen as it is.
void GiveScreenBack();

// Standard output is a terminal, as the system tells it.
bool ScreenIsTerminal();

}  // namespace control
