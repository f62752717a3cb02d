// A comparison of two sets of runs as text: a table to read, a line per
// group and figure with the verdicts aligned, and a closing line that
// counts them; or CSV with every number.
#pragma once

#include <cstddef>
#include <string>

#include "history/compare.h"

namespace history {

// What was compared, for the heading.
struct ComparedInputs {
  std::string base, after;  // the inputs' names, as given
  std::size_t base_runs = 0, after_runs = 0;
};

// No line is longer than width columns; bytes from the inputs are escaped.
std::string ComparisonTable(const Comparison& comparison, const ComparedInputs& inputs, std::size_t width);

// A header, then a row per group and figure (RFC 4180, lines ending in CR LF).
std::string ComparisonCsv(const Comparison& comparison);

}  // namespace history
