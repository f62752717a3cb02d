// The drive table. Linux has no drive letters: drive C is the directory the
// program was started in, and any drive L is instead the directory named by
// the environment variable VORLA_DRIVE_L when that is set.
#pragma once

#include <cstddef>

namespace os {

// The directory of drive `letter` (either case) into `dir`; false when the
// letter names no directory or does not fit.
bool DriveDirectory(char letter, char* dir, std::size_t size);

// The path that a name such as "d:VORLA003.TMP" or "VORLA.LOG" stands for:
// with a drive, the file in that drive's directory; without, the file in the
// current directory. False when the drive has no directory or the path does
// not fit.
bool ResolveName(const char* name, char* path, std::size_t size);

}  // namespace os
