#include "os/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "os/errors.h"

namespace os {

std::uint16_t CheckReplaceable(const char* path) {
  std::string p = path;
  std::size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return ErrorFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return ErrorFromErrno(ENOTDIR);
  // As the process's own identity may: root is refused a read-only mount.
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return ErrorFromErrno(errno);
  if (slash == p.size() - 1 || (::stat(path, &st) == 0 && S_ISDIR(st.st_mode))) return ErrorFromErrno(EISDIR);
  return kNoError;
}

std::uint16_t ReplaceFile(const char* from, const char* to) {
  return ::rename(from, to) == 0 ? kNoError : ErrorFromErrno(errno);
}

}  // namespace os
