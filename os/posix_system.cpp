// Clock, version, threads and the end of the process.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/console.h"
#include "os/errors.h"
#include "os/posix_backend.h"
#include "os/scratch.h"
#include "os/terminal.h"

namespace os {

std::uint64_t PosixBackend::clockNanos() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<std::uint64_t>(ts.tv_nsec);
}

// The milliseconds are those of the same reading, truncated to 32 bits.
std::uint32_t PosixBackend::stamp(std::uint64_t* nanos) {
  *nanos = clockNanos();
  return MsecsOfNanos(*nanos);
}

std::uint32_t PosixBackend::msecs() {
  std::uint64_t nanos = 0;
  return stamp(&nanos);
}

LocalTime PosixBackend::localTime() {
  time_t now = ::time(nullptr);
  tm t{};
  ::localtime_r(&now, &t);
  return LocalTime{static_cast<std::uint8_t>(t.tm_hour),    static_cast<std::uint8_t>(t.tm_min),
                   static_cast<std::uint8_t>(t.tm_sec),     static_cast<std::uint8_t>(t.tm_mday),
                   static_cast<std::uint8_t>(t.tm_mon + 1), static_cast<std::uint16_t>(t.tm_year + 1900)};
}

// The layer provides the services of OS/2 1.3 and says so.
void PosixBackend::version(std::uint8_t* major, std::uint8_t* minor, std::uint8_t* revision) {
  *major = 10;
  *minor = 30;
  *revision = 0;
}

std::uint32_t PosixBackend::seconds1970() { return static_cast<std::uint32_t>(::time(nullptr)); }

namespace {

std::atomic<unsigned> next_tid{1};

void* Trampoline(void* entry) {
  reinterpret_cast<void (*)()>(entry)();
  return nullptr;
}

}  // namespace

// Threads run on the stacks the thread library gives them; the stack top
// the caller offers is not needed.
std::uint16_t PosixBackend::DosCreateThread(void (*entry)(), ThreadId* tid, void*) {
  pthread_attr_t attr;
  if (::pthread_attr_init(&attr) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int rc = ::pthread_create(&thread, &attr, Trampoline, reinterpret_cast<void*>(entry));
  ::pthread_attr_destroy(&attr);
  if (rc != 0) return ERROR_MAX_THRDS_REACHED;
  *tid = static_cast<ThreadId>(next_tid.fetch_add(1, std::memory_order_relaxed));
  return kNoError;
}

void PosixBackend::DosExit(std::uint16_t action, std::uint16_t code) {
  if (action == EXIT_THREAD) ::pthread_exit(nullptr);
  TerminalEnding();
  ScratchDeleteAll();
  TerminalRestore();
  std::exit(code);
}

bool PosixStart(bool screen) {
  // A standard handle that whoever started us closed would be the first
  // handle the report or a test file gets, and the screen or the keys would
  // go to that file. The closed ones lead nowhere instead.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) ::open("/dev/null", O_RDWR);
  }
  // A screen nobody reads any more makes its writes fail, which the run
  // ignores; it must not end the run.
  ::signal(SIGPIPE, SIG_IGN);
  if (screen && ::isatty(STDOUT_FILENO)) {
    // A terminal that cannot place the cursor cannot show the screen.
    const char* term = std::getenv("TERM");
    if (!term || !*term) {
      std::fprintf(stderr, "vorla: TERM is %s: the screen needs a terminal that can place the cursor\n",
                   term ? "empty" : "not set");
      return false;
    }
    if (std::strcmp(term, "dumb") == 0) {
      std::fputs("vorla: the terminal (TERM=dumb) cannot place the cursor, which the screen needs\n", stderr);
      return false;
    }
  }
  // The convention of NO_COLOR: set and not empty.
  const char* no_colour = std::getenv("NO_COLOR");
  ConsoleNoColour(no_colour && *no_colour);
  TerminalInstall();
  return true;
}

}  // namespace os
