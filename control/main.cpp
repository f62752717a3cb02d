// The program: the command line, the real system's services, one run, its
// result code.
#include <cstdio>

#include "console/notice.h"
#include "control/options.h"
#include "control/sequence.h"
#include "os/posix_backend.h"

int main(int argc, char** argv) {
  control::OPTIONS o = control::OPTPRS(argc, argv, stderr);
  switch (o.action) {
    case control::OPTIONS::USAGE: return 2;
    case control::OPTIONS::HELP: control::OPTHLP(stdout); return std::fflush(stdout) == 0 ? 0 : 1;
    case control::OPTIONS::VERSION: control::OPTVER(stdout); return std::fflush(stdout) == 0 ? 0 : 1;
    default: break;
  }
  os::PosixBackend posix;
  os::InstallBackend(&posix);
  if (os::USHORT rc = o.directory ? os::DosChDir(o.directory, 0) : os::NO_ERROR) {
    std::fprintf(stderr, "vorla: cannot enter %s: %s\n", o.directory, os::DosErrorReason(rc));
    control::OPTTRY(stderr);
    return 2;
  }
  if (o.action == control::OPTIONS::HISTORY) return control::HISTORY(o);
  if (!os::PosixStart()) return 2;
  control::OPTSET(o);
  int code = control::VORLA();
  console::NOTOUT();
  os::DosExit(os::EXIT_PROCESS, static_cast<os::USHORT>(code));
}
