/*
 * Prints rows of the kept screen as plain lines, blanks trimmed.
 */
#include "control/results_text.h"

#include <string>

#include "os/console.h"

namespace control {

namespace {

constexpr int kBoxColumn = 15, kBoxWidth = 52;  // inside the frame

}  // namespace

void PrintResultRows(std::FILE* out, int first, int last) {
  for (int row = first; row <= last; ++row) {
    std::string text = os::ConsoleText(row, kBoxColumn, kBoxWidth);
    // On a blank row npos + 1 is 0, leaving an empty line.
    text.erase(text.find_last_not_of(' ') + 1);
    std::fprintf(out, "%s\n", text.c_str());
  }
}

}  // namespace control
