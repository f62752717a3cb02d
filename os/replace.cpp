#include "os/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "os/errors.h"

namespace os {

namespace {

// As the process's own identity may: root is refused a read-only mount.
bool MayWrite(const char* path, int how) { return ::faccessat(AT_FDCWD, path, how, AT_EACCESS) == 0; }

// The directory `path` names a file in: one we may make files in, and the
// path names no directory itself.
std::uint16_t CheckDirectory(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return ErrorFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return ErrorFromErrno(ENOTDIR);
  if (!MayWrite(dir.c_str(), W_OK | X_OK)) return ErrorFromErrno(errno);
  if (slash == path.size() - 1 || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
    return ErrorFromErrno(EISDIR);
  return kNoError;
}

}  // namespace

std::uint16_t CheckReplaceable(const char* path) { return CheckDirectory(path); }

std::uint16_t CheckAppendable(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return errno == ENOENT ? CheckDirectory(path) : ErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return ErrorFromErrno(EISDIR);
  if (!MayWrite(path, W_OK)) return ErrorFromErrno(errno);
  return kNoError;
}

std::uint16_t ReplaceFile(const char* from, const char* to) {
  return ::rename(from, to) == 0 ? kNoError : ErrorFromErrno(errno);
}

}  // namespace os
