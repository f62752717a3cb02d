// Placeholder until keyboard input exists: every key is Esc.
#include "os/posix_backend.h"

namespace os {

USHORT PosixBackend::KbdCharIn(KBDKEYINFO* key, USHORT, USHORT) {
  key->chChar = 0x1B;
  key->chScan = 0x01;
  return NO_ERROR;
}

}  // namespace os
