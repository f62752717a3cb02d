#include "control/end_lines.h"

#include <cstdio>
#include <cstring>

#include "console/notice.h"
#include "control/record.h"
#include "control/terminal_size.h"
#include "os/terminal_text.h"
#include "report/report.h"

namespace control {

std::string ResultsText() {
  std::string text;
  auto add = [&](const char* what, const char* how, const char* path) {
    if (!text.empty()) text += ", ";
    // "-" is standard output, whatever it leads to.
    bool out = std::strcmp(path, "-") == 0;
    text.append(what).append(out ? " written to " : how).append(out ? "standard output" : path);
  };
  if (!report::ReportFailed()) add("report", " appended to ", report::LOGNAM);
  if (saved_files.record) add("record", " appended to ", record_path);
  if (saved_files.metrics) add("metrics", " written to ", metrics_path);
  return text;
}

std::string CutShortText(const char* why) {
  std::string results = ResultsText();
  return std::string("run cut short: ") + why + (results.empty() ? "" : "; " + results);
}

void SayUnderPicture(const std::string& text) {
  if (text.empty()) return;
  if (!ScreenIsTerminal()) {
    console::PrintLines(stderr, text);
    return;
  }
  // The terminal may have been given back with its own line ends: the
  // carriage return is written all the same.
  for (const std::string& line : os::TerminalWrap(os::TerminalSafe(text), console::kLineColumns, "  "))
    std::fprintf(stdout, "%s\r\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace control
