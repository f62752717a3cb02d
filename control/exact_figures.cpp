/*
 * Builds the sentence with the exact figures from two optional values, putting a reason in place
 * of an empty one. The shorter overload collects this run's figures and reasons and hands them to
 * the longer, which reads no run state itself.
 */
#include "control/exact_figures.h"

#include "control/cpu.h"
#include "control/diskfig.h"
#include "control/run_state.h"
#include "report/grouped.h"

namespace control {

namespace {

// What the fields are, where they are: [one figure or two][above or not].
constexpr const char* kFields[2][2] = {
    {"its field above keeps", "its field keeps"},
    {"the fields above keep", "the report's fields keep"},
};
constexpr const char* kFieldsKeep = " the original arithmetic: whole ms, the digits that fit)";

}  // namespace

std::string ExactFiguresText(std::optional<double> cpu, const char* cpu_why, std::optional<double> disk,
                             const char* disk_why, FieldsShown shown) {
  std::string text = "exact: ";
  text += cpu ? "CPU " + report::Grouped(*cpu, kCpuDecimals) + " x an 8 MHz 80286"
              : std::string("CPU not rated: ") + cpu_why;
  text += cpu && disk ? ", " : "; ";
  text += disk ? "disk " + report::Grouped(*disk, kDiskDecimals) + " x type 1"
               : std::string("disk not rated: ") + disk_why;
  // The row follows whether both figures are rated, so a single one reads "its field"; with
  // neither rated the parenthesis is left out.
  if (cpu || disk)
    text.append(" (").append(kFields[cpu && disk][shown == FieldsShown::kElsewhere]).append(kFieldsKeep);
  return text;
}

std::string ExactFiguresText(FieldsShown shown) {
  const char* disk_why = nullptr;
  std::optional<double> disk = ExactDiskFigure(&disk_why);
  // disk_why stays null for a rated disk, hence the empty text.
  return ExactFiguresText(ExactCpuFigure(), cpu_stopped.load() ? "stopped during the loop" : "no loop time",
                          disk, disk_why ? disk_why : "", shown);
}

}  // namespace control
