// What a handle leads to, beyond its type (DosQHandType): the width of the
// terminal it is, and whether reading it waits for its bytes.
#pragma once

#include "os/os.h"

namespace os {

// The columns of the terminal the handle is, or 0 when it is none or does
// not say.
int TerminalColumns(FileHandle handle);

// Reads of the handle wait for bytes again: a stream named on the command
// line was opened without waiting (so that a FIFO cannot hold the open),
// then is read as it comes. A FIFO is waited for until its first bytes,
// or until a writer has come and gone. False, errno set, when that fails.
bool ReadWaiting(FileHandle handle);

}  // namespace os
