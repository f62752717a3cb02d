// Translation of POSIX errno values into the system's error codes.
#pragma once

#include "os/os.h"

namespace os {

// The code for an errno value; also kept as this thread's last failure, so
// that ErrorReason can give the system's own words for it. A test layer
// that fails a call on purpose returns ErrorFromErrno(EIO) and the like.
USHORT ErrorFromErrno(int error);

// Returns code, kept as this thread's last failure with a reason of the
// layer's own ("VORLA_DRIVE_Q is not set").
USHORT FailBecause(USHORT code, const char* text);

}  // namespace os
