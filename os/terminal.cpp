// Placeholder until keyboard input exists: nothing to save or restore yet.
#include "os/terminal.h"

namespace os {

void TerminalInstall() {}
void TerminalRaw() {}
void TerminalRestore() {}

}  // namespace os
