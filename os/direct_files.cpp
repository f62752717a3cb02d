#include "os/direct_files.h"

#include <cerrno>

#include "os/backend.h"
#include "os/errors.h"

namespace os {

bool PlainFiles() { return CurrentBackend().plainFiles(); }

namespace {

// A failed first call ends the transfer unless it was only interrupted;
// else the backend's own call moves the rest, as it would have.
template <typename Bytes, typename Call>
std::uint16_t Finish(Bytes* buffer, std::uint16_t count, ssize_t done, std::uint16_t* actual, Call call) {
  if (done < 0) {
    if (errno != EINTR) {
      *actual = 0;
      return ErrorFromErrno(errno);
    }
    done = 0;
  }
  std::uint16_t more = 0;
  std::uint16_t rc = call(buffer + done, static_cast<std::uint16_t>(count - done), &more);
  *actual = static_cast<std::uint16_t>(done + more);
  return rc;
}

}  // namespace

std::uint16_t FinishRead(FileHandle handle, void* buffer, std::uint16_t count, ssize_t done,
                         std::uint16_t* actual) {
  // Nothing read is the end of the file: nothing more to try.
  if (done == 0) {
    *actual = 0;
    return kNoError;
  }
  return Finish(static_cast<char*>(buffer), count, done, actual,
                [&](char* b, std::uint16_t n, std::uint16_t* a) { return DosRead(handle, b, n, a); });
}

std::uint16_t FinishWrite(FileHandle handle, const void* buffer, std::uint16_t count, ssize_t done,
                          std::uint16_t* actual) {
  return Finish(static_cast<const char*>(buffer), count, done, actual,
                [&](const char* b, std::uint16_t n, std::uint16_t* a) { return DosWrite(handle, b, n, a); });
}

}  // namespace os
