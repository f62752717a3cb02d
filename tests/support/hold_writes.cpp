// Preloaded into the real program (LD_PRELOAD): the first write to a test
// file VORLA00n.TMP never returns, so that a run stays inside its disk
// tests until the test ends it; or, with VORLA_HOLD_US set, every write to
// a test file takes that many microseconds longer, so that a run's disk
// tests last long enough to be interrupted at any moment. Each test file
// written is announced by creating "<name>.held" in the directory that
// VORLA_HOLD_DIR names. With VORLA_HOLD_FILE set, the first write to the
// file of that name is announced the same way and then takes
// VORLA_HOLD_FILE_MS milliseconds longer (the end of a run, held).
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);

// The file's base name.
bool NameOf(int fd, char* name, std::size_t size) {
  char link[64];
  char path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  if (std::strlen(base) >= size) return false;
  std::memcpy(name, base, std::strlen(base) + 1);
  return true;
}

void Announce(const char* name) {
  if (const char* dir = std::getenv("VORLA_HOLD_DIR")) {
    char mark[4096];
    std::snprintf(mark, sizeof mark, "%s/%s.held", dir, name);
    int m = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (m >= 0) ::close(m);
  }
}

bool IsTestFile(int fd, char* name, std::size_t size) {
  char base[256];
  if (!NameOf(fd, base, sizeof base)) return false;
  if (std::strlen(base) != 12 || std::strncmp(base, "VORLA00", 7) != 0 || std::strcmp(base + 8, ".TMP") != 0)
    return false;
  std::memcpy(name, base, size < 13 ? size : 13);
  return true;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  static WriteFn real = reinterpret_cast<WriteFn>(::dlsym(RTLD_NEXT, "write"));
  static bool file_held = false;
  char name[256];
  const char* file = std::getenv("VORLA_HOLD_FILE");
  if (fd > 2 && file && !file_held && NameOf(fd, name, sizeof name) && std::strcmp(name, file) == 0) {
    file_held = true;
    Announce(name);
    const char* ms = std::getenv("VORLA_HOLD_FILE_MS");
    ::usleep(static_cast<useconds_t>(ms ? std::atoi(ms) : 0) * 1000);
    return real(fd, buffer, count);
  }
  if (fd > 2 && IsTestFile(fd, name, sizeof name)) {
    Announce(name);
    if (const char* us = std::getenv("VORLA_HOLD_US")) {
      ::usleep(static_cast<useconds_t>(std::atoi(us)));
      return real(fd, buffer, count);
    }
    for (;;) ::pause();
  }
  return real(fd, buffer, count);
}
