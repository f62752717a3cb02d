/*
 * Queries and adjusts open descriptors and moves bytes through them, with FileHandle cast to the
 * int that POSIX calls take. No state is kept between calls, and a read, write or poll that a
 * signal interrupts is made again.
 */
#include "os/handles.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace os {

int TerminalColumns(FileHandle handle) {
  int fd = static_cast<int>(handle);
  winsize ws{};
  if (!::isatty(fd) || ::ioctl(fd, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

bool ReadWaiting(FileHandle handle) {
  int fd = static_cast<int>(handle);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  // A FIFO opened without waiting reads as ended until a writer comes:
  // wait for its first bytes (or for a writer that came and went) first.
  if (S_ISFIFO(st.st_mode)) {
    // The timeout of -1 waits without limit; poll also returns on a hang-up, so a writer that left
    // no bytes ends the wait too.
    pollfd p{fd, POLLIN, 0};
    int rc;
    do rc = ::poll(&p, 1, -1);
    while (rc < 0 && errno == EINTR);
    if (rc < 0) return false;
  }
  int flags = ::fcntl(fd, F_GETFL);
  // Only O_NONBLOCK is removed and the other status flags are written back; when it is already
  // clear, no second call is made.
  return flags >= 0 && ((flags & O_NONBLOCK) == 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0);
}

long ReadAt(FileHandle handle, void* buffer, unsigned long count, unsigned long long offset) {
  ssize_t n;
  do n = ::pread(static_cast<int>(handle), buffer, count, static_cast<off_t>(offset));
  while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

bool RegularFileSize(FileHandle handle, unsigned long long* size) {
  struct stat st {};
  if (::fstat(static_cast<int>(handle), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<unsigned long long>(st.st_size);
  return true;
}

bool IsDevice(FileHandle handle) {
  struct stat st {};
  return ::fstat(static_cast<int>(handle), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

FileHandle NamelessFile() {
  const char* base = std::getenv("TMPDIR");
  std::string dir = base && *base ? base : "/tmp";
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A file system without O_TMPFILE: a name of its own, gone at once.
    std::string name = dir + "/vorla-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    // Unlinking drops the name at once, while the open descriptor keeps the data until it is
    // closed.
    if (fd >= 0) ::unlink(name.c_str());
  }
  return fd < 0 ? kNoHandle : static_cast<FileHandle>(fd);
}

void WidenPipe(FileHandle handle) {
  constexpr int kPipeBytes = 1 << 20;
  int fd = static_cast<int>(handle);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
}

bool WriteAll(FileHandle handle, const void* buffer, unsigned long count) {
  const char* p = static_cast<const char*>(buffer);
  // A write may take fewer bytes than asked: if 4 of 10 are taken, p moves on by 4 and 6 remain
  // for the next pass. A count of 0 succeeds without a call.
  while (count > 0) {
    ssize_t n = ::write(static_cast<int>(handle), p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    count -= static_cast<unsigned long>(n);
  }
  return true;
}

}  // namespace os
