// The line said at the end of a run that got as far as the figures: the
// exact figures, of which the screen's fields show only the last digits.
#pragma once

#include <optional>
#include <string>

namespace control {

// The line for the figures given: "CPU 8,145.70 x an 8 MHz 80286, disk
// 39,140.63 x type 1 (above: last digits)"; a figure that was not rated
// says why instead ("...; disk not rated: a disk test failed"). One line
// of the screen for every figure below a million.
std::string ExactFiguresLine(std::optional<double> cpu, const char* cpu_why, std::optional<double> disk,
                             const char* disk_why);

// The same line for this run.
std::string ExactFiguresLine();

}  // namespace control
