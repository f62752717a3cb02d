#include "control/exact_figures.h"

#include <cstdio>

#include "control/cpu.h"
#include "control/diskfig.h"
#include "control/sequence.h"

namespace control {

std::string Grouped(double value) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.2f", value);
  std::string whole(digits), out;
  std::size_t point = whole.find('.');
  std::size_t first = whole[0] == '-' ? 1 : 0;
  out.append(whole, 0, first);
  for (std::size_t i = first; i < point; ++i) {
    if (i > first && (point - i) % 3 == 0) out += ',';
    out += whole[i];
  }
  return out.append(whole, point, std::string::npos);
}

std::string ExactFiguresLine(std::optional<double> cpu, const char* cpu_why, std::optional<double> disk,
                             const char* disk_why) {
  std::string line = "CPU ";
  if (cpu) line.append(Grouped(*cpu)).append(" x an 8 MHz 80286");
  else line.append("not rated (").append(cpu_why).append(")");
  line.append(", disk ");
  if (disk) line.append(Grouped(*disk)).append(" x type 1");
  else line.append("not rated (").append(disk_why).append(")");
  // The fields above keep only the last digits of a figure.
  if (cpu || disk) line.append(" (above: last digits)");
  return line;
}

std::string ExactFiguresLine() {
  const char* disk_why = nullptr;
  std::optional<double> disk = ExactDiskFigure(&disk_why);
  return ExactFiguresLine(
      ExactCpuFigure(), cpu_stopped.load() ? "the run was stopped during the processor loop" : "no loop time",
      disk, disk_why ? disk_why : "");
}

}  // namespace control
