// The runs of one start: --rounds of them, each a run of its own (its own
// report, record line and metrics), the drive and the form answered once,
// and at the end the spread of their exact figures.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "control/options.h"

namespace control {

// Runs them as the options ask (--batch: told in lines, without keys or
// screen); a round that fails ends them. Returns the last round's result
// code.
int RunRounds(const Options& options);

// The closing lines for the exact figures of the complete rounds (none
// where a figure was not rated) out of `rounds` asked for: per figure its
// median, interquartile range, lowest and highest ("disk, 5 rounds: median
// 39,140.63, IQR 1,234.56, min 38,001.00, max 40,100.00").
std::vector<std::string> SpreadLines(const std::vector<double>& cpu, const std::vector<double>& disk,
                                     int rounds);

}  // namespace control
