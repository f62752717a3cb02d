/*
 * Wraps realpath, with the unresolved input as the fallback.
 */
#include "os/absolute_path.h"

#include <climits>
#include <cstdlib>

namespace os {

std::string AbsolutePath(const char* path) {
  char resolved[PATH_MAX];
  // On failure the contents of resolved are unspecified, so path is copied.
  return ::realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

}  // namespace os
