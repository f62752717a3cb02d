// The program's handler for a run cut short (SetCutHandler), as the
// layer calls it.
#pragma once

namespace os {

// Calls the handler set, if any, with the signal number (0: the keyboard
// input ended).
void CutHandler(int signal);

}  // namespace os
