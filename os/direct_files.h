// DosRead and DosWrite of a file made without the backend, for the loops
// that time a call per record: the same result as the real backend's, at
// the cost of the system call alone when the one call moves it all. Only
// while the installed backend says its files are the system's own
// (Backend::plainFiles), so that a test layer still sees every call.
#pragma once

#include <unistd.h>

#include "os/os.h"

namespace os {

// Whether the installed backend's DosRead and DosWrite of a file are the
// system's read and write with nothing beside them.
bool PlainFiles();

// The rest of a transfer that the first call did not finish: more calls
// for the rest, an interrupted call made again, and the error of a call
// that failed; done is what the first call returned.
std::uint16_t FinishRead(FileHandle handle, void* buffer, std::uint16_t count, ssize_t done,
                         std::uint16_t* actual);
std::uint16_t FinishWrite(FileHandle handle, const void* buffer, std::uint16_t count, ssize_t done,
                          std::uint16_t* actual);

inline std::uint16_t DirectRead(FileHandle handle, void* buffer, std::uint16_t count, std::uint16_t* actual) {
  ssize_t done = ::read(handle, buffer, count);
  if (done == count) [[likely]] {
    *actual = count;
    return kNoError;
  }
  return FinishRead(handle, buffer, count, done, actual);
}

inline std::uint16_t DirectWrite(FileHandle handle, const void* buffer, std::uint16_t count,
                                 std::uint16_t* actual) {
  ssize_t done = ::write(handle, buffer, count);
  if (done == count) [[likely]] {
    *actual = count;
    return kNoError;
  }
  return FinishWrite(handle, buffer, count, done, actual);
}

}  // namespace os
