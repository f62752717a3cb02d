// A comparison of two sets of runs as a picture: for each group, each
// figure's two sets side by side as dots, each with its median, and the
// interval the new median lies in by the ratio's interval; one SVG
// document, self-contained, as the history's own picture is.
#pragma once

#include <string>

#include "history/compare.h"
#include "history/compare_table.h"

namespace history {

// The whole document, UTF-8, ending in a line end.
std::string ComparisonSvg(const Comparison& comparison, const ComparedInputs& inputs);

}  // namespace history
