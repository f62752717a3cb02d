#include "os/drives.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/errors.h"

namespace os {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The open directory of each drive plus one, 0 until the drive is opened.
// A drive is opened while one thread runs (the drive check); the workers
// that use it start later.
std::atomic<int> handles[26] = {};

// The directory this run tests, locked, which it is, and where it was
// when taken. Only the drive check (one thread) takes it.
int taken = -1;
dev_t taken_device = 0;
ino_t taken_inode = 0;
char taken_letter = 0;
std::string taken_path;

// The directories the command line mapped, by letter; null for none.
const char* mapped_dirs[26] = {};

// The directory a letter stands for, as set; null when none.
const char* DriveSetting(char letter) {
  if (!IsLetter(letter)) return nullptr;
  if (const char* dir = mapped_dirs[Upper(letter) - 'A']) return dir;
  char variable[] = "VORLA_DRIVE_?";
  variable[sizeof variable - 2] = Upper(letter);
  const char* mapped = std::getenv(variable);
  return mapped && *mapped ? mapped : (Upper(letter) == 'C' ? "." : nullptr);
}

}  // namespace

void DriveMap(char letter, const char* dir) {
  if (IsLetter(letter)) mapped_dirs[Upper(letter) - 'A'] = dir;
}

bool DriveDirectory(char letter, char* dir, std::size_t size) {
  const char* chosen = DriveSetting(letter);
  if (!chosen) return false;
  int n = std::snprintf(dir, size, "%s", chosen);
  return n >= 0 && static_cast<std::size_t>(n) < size;
}

bool PathName(const char* path, char* name, std::size_t size) {
  int n = std::snprintf(name, size, "%s%s", path[0] == '/' ? "" : "./", path);
  return n >= 0 && static_cast<std::size_t>(n) < size;
}

std::uint16_t DriveOpen(char letter) {
  char text[4200];
  if (!IsLetter(letter)) return FailBecause(ERROR_INVALID_DRIVE, "not a drive letter");
  char dir[PATH_MAX];
  if (!DriveSetting(letter)) {
    std::snprintf(text, sizeof text, "VORLA_DRIVE_%c is not set", Upper(letter));
    return FailBecause(ERROR_INVALID_DRIVE, text);
  }
  // No call takes a path this long: said as the system would, without the
  // thousands of bytes of it.
  if (!DriveDirectory(letter, dir, sizeof dir)) {
    std::uint16_t code = ErrorFromErrno(ENAMETOOLONG);
    std::snprintf(text, sizeof text, "VORLA_DRIVE_%c: %s", Upper(letter), ErrorReason(code));
    return FailBecause(code, text, ENAMETOOLONG);
  }
  int fd;
  do fd = ::open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int error = errno;
    if (error == ENOTDIR) std::snprintf(text, sizeof text, "%s is not a directory", dir);
    else std::snprintf(text, sizeof text, "%s: %s", dir, ErrorReason(ErrorFromErrno(error)));
    return FailBecause(ERROR_PATH_NOT_FOUND, text);
  }
  int old = handles[Upper(letter) - 'A'].exchange(fd + 1) - 1;
  if (old >= 0) ::close(old);
  return kNoError;
}

// The lock is taken on the directory the drive's handle holds, opened
// through it rather than by its name again, so that the directory locked,
// tested and described is one, whatever is done to the name meanwhile.
std::uint16_t DriveTake(char letter) {
  if (!IsLetter(letter)) return DriveOpen(letter);
  int held = handles[Upper(letter) - 'A'].load(std::memory_order_acquire) - 1;
  if (held < 0) {
    if (std::uint16_t rc = DriveOpen(letter)) return rc;
    held = handles[Upper(letter) - 'A'].load(std::memory_order_acquire) - 1;
  }
  taken_letter = Upper(letter);
  taken_path = HandlePath(held);
  int fd;
  do fd = ::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return kNoError;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (taken >= 0 && st.st_dev == taken_device && st.st_ino == taken_inode)) {
    ::close(fd);
    return kNoError;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return FailBecause(ERROR_NOT_READY, "another vorla run is testing it");
    return kNoError;
  }
  if (taken >= 0) ::close(taken);
  taken = fd;
  taken_device = st.st_dev;
  taken_inode = st.st_ino;
  return kNoError;
}

bool DriveTakenPath(char letter, std::string* path) {
  if (!IsLetter(letter) || Upper(letter) != taken_letter) return false;
  *path = taken_path;
  return true;
}

std::string HandlePath(int dir) {
  char link[32], target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
  ssize_t n = ::readlink(link, target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target || target[0] != '/') return {};
  return std::string(target, static_cast<std::size_t>(n));
}

bool DriveLocate(const char* name, int* dir, const char** rest) {
  if (!(IsLetter(name[0]) && name[1] == ':')) {
    *dir = AT_FDCWD;
    *rest = name;
    return true;
  }
  std::atomic<int>& handle = handles[Upper(name[0]) - 'A'];
  int fd = handle.load(std::memory_order_acquire) - 1;
  if (fd < 0) {
    if (DriveOpen(name[0]) != kNoError) return false;
    fd = handle.load(std::memory_order_acquire) - 1;
  }
  *dir = fd;
  *rest = name + 2;
  return true;
}

}  // namespace os
