/*
 * Takes a directory's sharing state and owner from its open descriptor, so the path is not looked
 * up again, then judges users against that snapshot.
 */
#include "os/shared_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/errors.h"

namespace os {

Guard GuardOf(int dir) {
  Guard g;
  struct stat st {};
  // Both bits are needed: mode 1777 sets shared, 0777 does not.
  if (::fstatat(dir, ".", &st, 0) == 0 && (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH)) {
    g.shared = true;
    g.owner = st.st_uid;
  }
  return g;
}

bool Trusted(const Guard& g, uid_t user) { return !g.shared || user == ::geteuid() || user == g.owner; }

std::uint16_t Refuse(const char* why) { return FailBecause(ERROR_ACCESS_DENIED, why); }

}  // namespace os
