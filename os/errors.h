// Translation of POSIX errno values into the system's error codes.
#pragma once

#include "os/os.h"

namespace os {

USHORT ErrorFromErrno(int error);

}  // namespace os
