// The batch mode's lines: a run with no keyboard and no screen told as
// plain lines as it goes (what is tested, the times and figures as the
// screen would show them, the exact figures, where the files went), and
// its progress on standard error while that is a terminal.
#pragma once

#include <cstdio>
#include <string>

#include "control/run_state.h"

namespace control {

// Where the lines go (null: none, --quiet), and whether progress is drawn
// on standard error. Set once, before the first run.
void StartBatchLines(std::FILE* out, bool progress);

// The round a run is, "round 2 of 5" ("" for a single run): heads its
// lines and its progress.
void SetBatchRound(const std::string& name);

// Told of every phase of a run (SetPhaseListener).
void BatchPhase(Phase phase, bool done);

// One line more (the rounds' summary), after the progress is cleared.
void BatchLine(const std::string& text);

}  // namespace control
