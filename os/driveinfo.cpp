// The tested directory: where it really is, what holds it, and its room.
#include <sys/statvfs.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "os/sysinfo.h"

namespace os {

DriveInfo QueryDrive(const char* dir) {
  DriveInfo drive;
  char resolved[PATH_MAX];
  if (!::realpath(dir, resolved)) return drive;
  drive.path = resolved;
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream table;
  table << in.rdbuf();
  MountInfo mount = FindMount(table.str(), drive.path);
  drive.fs = mount.fs;
  drive.device = mount.device;
  struct statvfs fs {};
  if (::statvfs(resolved, &fs) == 0) {
    std::uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    drive.free = static_cast<std::uint64_t>(fs.f_bavail) * unit;
    drive.has_free = true;
  }
  return drive;
}

}  // namespace os
