// The tested directory: where it really is, what holds it, its room, and
// the disks under it.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "os/blockdev.h"
#include "os/sysinfo.h"

namespace os {

namespace {

// The block devices under the file system of `path`: by its device number,
// else (btrfs and others that give their files a device number of their
// own) by the mount's source when that names a device node.
BlockStack Stack(const char* path, const std::string& source, std::string_view sys_root) {
  struct stat st {};
  if (::stat(path, &st) == 0) {
    BlockStack stack = QueryBlockStack(sys_root, major(st.st_dev), minor(st.st_dev));
    if (!stack.device.empty()) return stack;
  }
  constexpr std::string_view kDev = "/dev/";
  if (source.rfind(kDev, 0) != 0) return {};
  return QueryBlockStackByName(sys_root, source.substr(source.find_last_of('/') + 1));
}

}  // namespace

DriveInfo QueryDrive(const char* dir, std::string_view sys_root) {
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
  drive.mount_options = mount.options;
  drive.fs_options = mount.fs_options;
  struct statvfs fs {};
  if (::statvfs(resolved, &fs) == 0) {
    std::uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    drive.free = static_cast<std::uint64_t>(fs.f_bavail) * unit;
    drive.has_free = true;
  }
  BlockStack stack = Stack(resolved, mount.device, sys_root);
  drive.block_device = stack.device;
  drive.disks = std::move(stack.disks);
  return drive;
}

}  // namespace os
