#include "os/handles.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    pollfd p{fd, POLLIN, 0};
    int rc;
    do rc = ::poll(&p, 1, -1);
    while (rc < 0 && errno == EINTR);
    if (rc < 0) return false;
  }
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ((flags & O_NONBLOCK) == 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0);
}

}  // namespace os
