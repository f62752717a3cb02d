// The system's error codes in words, and the translation of POSIX errno
// values into them.
#pragma once

#include "os/os.h"

namespace os {

// A short text for an error code.
const char* ErrorText(std::uint16_t code);
// Why the last call of this thread that failed with code failed, in the
// system's own words ("Is a directory", "No space left on device"); the
// code's text when that call's cause is not known.
const char* ErrorReason(std::uint16_t code);
// The name of that cause ("EIO", "ENOSPC"), or null when not known.
const char* ErrorName(std::uint16_t code);

// The code for an errno value; also kept as this thread's last failure, so
// that ErrorReason can give the system's own words for it. A test layer
// that fails a call on purpose returns ErrorFromErrno(EIO) and the like.
std::uint16_t ErrorFromErrno(int error);

// Returns code, kept as this thread's last failure with a reason of the
// layer's own ("VORLA_DRIVE_Q is not set"), and the errno value behind
// it when there is one (for ErrorName).
std::uint16_t FailBecause(std::uint16_t code, const char* text, int error = 0);

}  // namespace os
