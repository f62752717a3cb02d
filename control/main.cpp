// The program: the command line, the real system's services, one run, its
// result code.
#include <cstdio>

#include "console/notice.h"
#include "control/history.h"
#include "control/options.h"
#include "control/rounds.h"
#include "control/screen_end.h"
#include "control/sequence.h"
#include "control/terminal_size.h"
#include "os/errors.h"
#include "os/input_mode.h"
#include "os/posix_backend.h"
#include "os/terminal.h"
#include "os/terminal_text.h"

int main(int argc, char** argv) {
  control::Options o = control::ParseOptions(argc, argv, stderr);
  switch (o.action) {
    case control::Options::Action::kUsage:
      return 2;
    case control::Options::Action::kHelp:
      control::PrintHelp(stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case control::Options::Action::kVersion:
      control::PrintVersion(stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    default:
      break;
  }
  os::PosixBackend posix;
  os::InstallBackend(&posix);
  if (std::uint16_t rc = o.directory ? os::DosChDir(o.directory, 0) : os::kNoError) {
    std::fprintf(stderr, "vorla: cannot enter %s: %s\n", os::TerminalSafe(o.directory).c_str(),
                 os::ErrorReason(rc));
    control::PrintTryHelp(stderr);
    return 2;
  }
  if (o.action == control::Options::Action::kHistory)
    return control::CheckSvgFile(o, stderr) ? control::ListHistory(o) : 2;
  if (!control::CheckOutputFiles(o, stderr)) return 2;
  if (o.batch) {
    // No screen and no keys: standard input is left as it is.
    if (!os::PosixStart(false)) return 2;
    control::HideScreen();
  } else {
    // A stop and a run cut short leave the screen as the run's own end does.
    static_assert(control::kScreenEnd.count <= os::kScreenEndMax &&
                  control::kFoldedScreenEnd.count <= os::kScreenEndMax);
    os::TerminalSetScreenEnd(control::kScreenEnd.bytes, control::kScreenEnd.count);
    if (!os::PosixStart() || !control::FitTerminal(stderr)) return 2;
    os::InputModeStart();  // given back with the terminal's settings, however the run ends
  }
  control::ApplyOptions(o);
  int code = control::RunRounds(o);
  // --quiet: a run that went well says nothing at all.
  if (!(o.quiet && code == 0)) console::PrintNotices();
  os::DosExit(os::EXIT_PROCESS, static_cast<std::uint16_t>(code));
}
