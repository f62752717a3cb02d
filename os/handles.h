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

// Reads up to count bytes of a file at offset, leaving its file pointer
// where it is (so that several threads may read one handle): the bytes
// read (0 at the end), or -1 with errno set.
long ReadAt(FileHandle handle, void* buffer, unsigned long count, unsigned long long offset);

// The size of the regular file the handle is; false for anything else.
bool RegularFileSize(FileHandle handle, unsigned long long* size);

// Whether the handle is a character or a block device.
bool IsDevice(FileHandle handle);

// A file without a name, to keep bytes for a while (in TMPDIR, else /tmp),
// open for reading and writing; gone when closed. kNoHandle, errno set,
// when none can be made.
inline constexpr FileHandle kNoHandle = static_cast<FileHandle>(-1);
FileHandle NamelessFile();

// A pipe the handle writes into is made to hold 1 MiB (what the system
// lets any program ask for, unless told otherwise), so that a writer of
// much is stopped less often by a reader behind it; nothing is done to
// anything else, or where the system refuses.
void WidenPipe(FileHandle handle);

// Writes all count bytes at the end of what was written; false, errno
// set, when that fails.
bool WriteAll(FileHandle handle, const void* buffer, unsigned long count);

}  // namespace os
