// The program: the real system's services, one run, its result code.
#include "control/sequence.h"
#include "os/posix_backend.h"

int main() {
  os::PosixBackend posix;
  os::InstallBackend(&posix);
  if (!os::PosixStart()) return 2;
  os::DosExit(os::EXIT_PROCESS, static_cast<os::USHORT>(control::VORLA()));
}
