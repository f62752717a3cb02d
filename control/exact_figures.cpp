#include "control/exact_figures.h"

#include <cstdio>

#include "control/cpu.h"
#include "control/diskfig.h"
#include "control/run_state.h"
#include "report/grouped.h"

namespace control {

std::string ExactFiguresLine(std::optional<double> cpu, const char* cpu_why, std::optional<double> disk,
                             const char* disk_why) {
  std::string cpu_part = cpu ? "CPU " + report::Grouped(*cpu, 2) + " x an 8 MHz 80286"
                             : std::string("CPU not rated: ") + cpu_why;
  std::string disk_part =
      disk ? "disk " + report::Grouped(*disk, 2) + " x type 1" : std::string("disk not rated: ") + disk_why;
  // The fields above keep only the last digits of a figure.
  if (cpu && disk) return cpu_part + ", " + disk_part + " (above: last digits)";
  if (cpu) cpu_part += " (exact)";
  if (disk) disk_part += " (exact)";
  return cpu_part + "; " + disk_part;
}

std::string ExactFiguresLine() {
  const char* disk_why = nullptr;
  std::optional<double> disk = ExactDiskFigure(&disk_why);
  return ExactFiguresLine(ExactCpuFigure(), cpu_stopped.load() ? "stopped during the loop" : "no loop time",
                          disk, disk_why ? disk_why : "");
}

}  // namespace control
