// The line said at the end of a run that got as far as the figures: the
// exact figures, beside the screen's fields, which keep the original
// arithmetic (whole milliseconds, and only the digits that fit).
#pragma once

#include <optional>
#include <string>

namespace control {

// The decimals of each figure: as many as its field shows.
inline constexpr int kCpuDecimals = 2, kDiskDecimals = 3;

// Whether the fields the line speaks of stood above it on a terminal, or
// were only written (a screen not on a terminal, and the report).
enum class FieldsShown { kAbove, kElsewhere };

// The text for the figures given: "exact: CPU 8,145.70 x an 8 MHz 80286,
// disk 39,140.625 x type 1 (the fields above keep ...)"; a figure that was
// not rated says why instead ("...; disk not rated: a disk test failed").
// Longer than a line: written wrapped (console::PrintLines).
std::string ExactFiguresText(std::optional<double> cpu, const char* cpu_why, std::optional<double> disk,
                             const char* disk_why, FieldsShown shown);

// The same text for this run.
std::string ExactFiguresText(FieldsShown shown);

}  // namespace control
