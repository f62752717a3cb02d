// A file that runs append lines to, whose last line was left without its
// end (a run cut short by a crash, an edited file): the end is written
// first, so that what is appended starts a line of its own.
#pragma once

#include "console/messages.h"
#include "os/os.h"

namespace report {

// Looks at the last end.count bytes of the file (open for reading and
// writing) and, when the file is not empty and they are not `end`, writes
// `end` after them. The file position is left at the end, whose offset goes
// into *size, also when the look failed. Returns 0 or the code of the call
// that failed (a short write is a full disk).
std::uint16_t EndLastLine(os::FileHandle file, console::Text end, std::uint64_t* size);

}  // namespace report
