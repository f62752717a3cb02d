// The results box as plain lines, read from the kept screen: what a
// terminal too small for the screen, or a run without one, is told.
#pragma once

#include <cstdio>

namespace control {

// The box's screen rows (from 1): the CPU figure, the tables' headings and
// rows, the disk figure.
inline constexpr int kCpuRow = 11, kFirstTableRow = 12, kLastTableRow = 18, kDiskRow = 19;

// The rows from first to last, inside the frame and without the blanks at
// their ends, one line each.
void PrintResultRows(std::FILE* out, int first, int last);

}  // namespace control
