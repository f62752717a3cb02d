// Standard input as the run reads it: a read waits for the next key, even
// when whoever started us left the input non-blocking (a flag its other
// users share with us, so it is put back on the way out).
#pragma once

namespace os {

// Clears O_NONBLOCK on standard input for the run, when it is set.
void InputModeStart();

// Sets it again when InputModeStart cleared it. Any thread; safe to call
// more than once.
void InputModeRestore();

}  // namespace os
