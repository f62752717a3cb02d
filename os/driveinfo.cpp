// The tested directory: where it really is, what holds it, its room, and
// the disks under it, all from a handle of it, so that what is said is of
// the directory held, not of whatever its name leads to later.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "os/blockdev.h"
#include "os/drives.h"
#include "os/sysinfo.h"

namespace os {

namespace {

std::string ReadWhole(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The mount a handle is on, by the mount ID the system gives for it; by
// the path where it cannot (a kernel before 3.15).
MountInfo MountOfHandle(int dir, const std::string& path) {
  std::string table = ReadWhole("/proc/self/mountinfo");
  char fdinfo[48];
  std::snprintf(fdinfo, sizeof fdinfo, "/proc/self/fdinfo/%d", dir);
  std::string info = ReadWhole(fdinfo);
  std::size_t at = info.find("mnt_id:");
  if (at != std::string::npos) {
    MountInfo mount = FindMountById(table, std::strtol(info.c_str() + at + 7, nullptr, 10));
    if (!mount.fs.empty()) return mount;
  }
  return FindMount(table, path);
}

// The block devices under the file system of `dir`: by its device number,
// else (btrfs and others that give their files a device number of their
// own) by the mount's source when that names a device node.
BlockStack Stack(int dir, const std::string& source, std::string_view sys_root) {
  struct stat st {};
  if (::fstat(dir, &st) == 0) {
    BlockStack stack = QueryBlockStack(sys_root, major(st.st_dev), minor(st.st_dev));
    if (!stack.device.empty()) return stack;
  }
  constexpr std::string_view kDev = "/dev/";
  if (source.rfind(kDev, 0) != 0) return {};
  return QueryBlockStackByName(sys_root, source.substr(source.find_last_of('/') + 1));
}

// The file systems that keep their files in memory alone (their pages are
// all there is), by the names the mount table gives them.
constexpr std::string_view kInMemoryFileSystems[] = {"tmpfs", "ramfs"};

// Whether the mount keeps its files in memory alone; *known false when the
// system cannot say which file system it is.
bool InMemory(const MountInfo& mount, bool* known) {
  *known = !mount.fs.empty();
  for (std::string_view fs : kInMemoryFileSystems)
    if (mount.fs == fs) return true;
  return false;
}

// The drive's handle, opened first when it is not; -1 when it cannot be.
int DriveHandle(char letter) {
  char name[3] = {letter, ':', '\0'};
  int dir = -1;
  const char* rest = nullptr;
  return DriveLocate(name, &dir, &rest) ? dir : -1;
}

DriveInfo DriveOfHandle(int dir, std::string path, std::string_view sys_root) {
  DriveInfo drive;
  drive.path = std::move(path);
  MountInfo mount = MountOfHandle(dir, drive.path);
  drive.fs = mount.fs;
  drive.device = mount.device;
  drive.mount_options = mount.options;
  drive.fs_options = mount.fs_options;
  struct statvfs fs {};
  if (::fstatvfs(dir, &fs) == 0) {
    std::uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    drive.free = static_cast<std::uint64_t>(fs.f_bavail) * unit;
    drive.has_free = true;
  }
  drive.in_memory = InMemory(mount, &drive.has_in_memory);
  BlockStack stack = Stack(dir, mount.device, sys_root);
  drive.block_device = stack.device;
  drive.disks = std::move(stack.disks);
  return drive;
}

}  // namespace

DriveInfo QueryDrive(const char* dir, std::string_view sys_root) {
  char resolved[PATH_MAX];
  if (!::realpath(dir, resolved)) return {};
  int fd;
  do fd = ::open(resolved, O_PATH | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return {};
  DriveInfo drive = DriveOfHandle(fd, resolved, sys_root);
  ::close(fd);
  return drive;
}

DriveInfo QueryHeldDrive(char letter, std::string_view sys_root) {
  int dir = DriveHandle(letter);
  if (dir < 0) return {};
  std::string path;
  if (!DriveTakenPath(letter, &path)) path = HandlePath(dir);
  return DriveOfHandle(dir, std::move(path), sys_root);
}

bool DriveInMemory(char letter) {
  int dir = DriveHandle(letter);
  if (dir < 0) return false;
  std::string path;
  if (!DriveTakenPath(letter, &path)) path = HandlePath(dir);
  bool known = false;
  return InMemory(MountOfHandle(dir, path), &known);
}

}  // namespace os
