/*
 * Makes standard input blocking and remembers whether it had to, so that only a flag cleared here
 * is set again.
 */
#include "os/input_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace os {

namespace {

std::atomic<bool> cleared{false};

}  // namespace

void InputModeStart() {
  int flags = ::fcntl(STDIN_FILENO, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) == 0) return;
  if (::fcntl(STDIN_FILENO, F_SETFL, flags & ~O_NONBLOCK) == 0) cleared.store(true);
}

void InputModeRestore() {
  // The exchange lets just one of several concurrent callers restore the flag.
  if (!cleared.exchange(false)) return;
  int flags = ::fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0) ::fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace os
