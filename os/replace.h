// Putting a finished file in place of another in one step, for a file that
// others read at any moment: they see the old one or the new one, never
// part of either. And the checks, made before a run, that a file it will
// write at its end can be written.
#pragma once

#include "os/os.h"

namespace os {

// 0 when a file can be made beside `path` and renamed over it: the
// directory the path names a file in (".", when it names none) is a
// directory this process may make files in, and `path` is no directory.
// Else the code, with the system's reason kept (ErrorReason).
std::uint16_t CheckReplaceable(const char* path);

// 0 when a file can be appended to at `path`: it is a file this process
// may write, or it is missing and its directory one it may make files in.
// Else the code, with the system's reason kept, as CheckReplaceable.
std::uint16_t CheckAppendable(const char* path);

// Renames `from` over `to`, both in the same directory. 0 or the code.
std::uint16_t ReplaceFile(const char* from, const char* to);

}  // namespace os
