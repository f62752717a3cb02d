// What the calling thread has fetched from storage: the kernel's count of
// the bytes its reads caused a device to deliver (readahead included), so
// that a timed read phase can say how much of it the device served.
#pragma once

#include <cstdint>

namespace os {

// The calling thread's count so far, in bytes, into *bytes: 0, or an
// error code whose reason says why the count cannot be had (a kernel
// without I/O accounting, no /proc).
std::uint16_t ThreadDeviceReads(std::uint64_t* bytes);

}  // namespace os
