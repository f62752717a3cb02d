/*
 * Gets the calling thread's device read count by loading a small kernel text file into a stack
 * buffer and picking one line out of it. Failures to open or read return the system's error; text
 * without a usable count returns a general failure with its own reason.
 */
#include "os/thread_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "os/errors.h"
#include "os/posix_backend.h"

namespace os {

namespace {

// The "read_bytes:" line of the text /proc/thread-self/io gives.
bool ParseReadBytes(const char* text, std::uint64_t* bytes) {
  static constexpr char kKey[] = "read_bytes:";
  for (const char* line = text; *line;) {
    // The key is compared only at the start of a line, so a longer name that merely contains it
    // does not match.
    if (std::strncmp(line, kKey, sizeof kKey - 1) == 0) {
      const char* digits = line + sizeof kKey - 1;
      while (*digits == ' ') ++digits;
      // strtoull would accept a sign or leading white space, so a digit is required first.
      if (*digits < '0' || *digits > '9') return false;
      char* end = nullptr;
      // Overflow shows only in errno, which strtoull leaves alone on success.
      errno = 0;
      *bytes = std::strtoull(digits, &end, 10);
      return errno == 0 && (*end == '\n' || *end == '\0');
    }
    const char* next = std::strchr(line, '\n');
    if (!next) break;
    line = next + 1;
  }
  return false;
}

}  // namespace

// /proc/thread-self is the calling thread's own directory, whichever
// thread that is: the counts are this worker's, not the process's.
std::uint16_t PosixBackend::threadDeviceReads(std::uint64_t* bytes) {
  int fd;
  do fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrorFromErrno(errno);
  char text[512];
  std::size_t done = 0;
  int error = 0;
  // A read may return less than asked, so it repeats until end of file or 511 bytes, keeping one
  // byte for the terminator.
  while (done < sizeof text - 1) {
    ssize_t n = ::read(fd, text + done, sizeof text - 1 - done);
    if (n < 0 && errno == EINTR) continue;
    // Saved at once, since close may change errno.
    if (n < 0) error = errno;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (error != 0) return ErrorFromErrno(error);
  text[done] = '\0';
  if (!ParseReadBytes(text, bytes)) return FailBecause(ERROR_GEN_FAILURE, "no read_bytes count");
  return kNoError;
}

}  // namespace os
