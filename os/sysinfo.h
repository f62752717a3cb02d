// Facts about the machine and the tested directory, for the run's record.
// Whatever cannot be learnt is left empty (or 0, or not known) rather than
// failing: a record with a gap is better than no record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/blockdev.h"

namespace os {

struct HostInfo {
  std::string name;  // the node name
  std::string sysname, release, machine;
  std::string cpu;           // the processor's model name
  unsigned cpus = 0;         // online processors
  std::uint64_t memory = 0;  // physical memory in bytes
};
HostInfo QueryHost();

struct DriveInfo {
  std::string path;        // absolute, links resolved
  std::string fs;          // the file system type, such as "ext4"
  std::string device;      // the mount's source
  std::uint64_t free = 0;  // bytes free for an unprivileged user
  bool has_free = false;
  std::string mount_options;     // the mount's own, such as "rw,noatime"
  std::string fs_options;        // the file system's (its super block's), such as "rw,errors=remount-ro"
  std::string block_device;      // the kernel's name of the file system's block device; "" for none
  std::vector<BlockDisk> disks;  // the whole disks under it
  // The file system keeps its files in memory, with no device under it
  // (tmpfs, ramfs); not known when the system cannot say.
  bool in_memory = false;
  bool has_in_memory = false;
};
// The directory `dir` names now. `sys_root` stands for /sys, where the
// block devices are looked up.
DriveInfo QueryDrive(const char* dir, std::string_view sys_root = "/sys");
// The directory of drive `letter` as its handle has held it since the
// drive check (drives.h), whatever has been done to its name since: its
// path as it was when the drive was taken, its mount, room and disks now.
DriveInfo QueryHeldDrive(char letter, std::string_view sys_root = "/sys");

// Whether the file system of drive `letter`'s directory, as its handle
// holds it, keeps its files in memory; false when the system cannot say.
bool DriveInMemory(char letter);

// One mount of a mount table in the format of /proc/self/mountinfo.
struct MountInfo {
  std::string point, fs, device;
  std::string options;     // the mount's (sixth field)
  std::string fs_options;  // the super block's (after the source)
};

// The mount of `table` whose mount ID (the first field) is `id`; all
// empty when none is.
MountInfo FindMountById(std::string_view table, long id);

// The mount of `table` that holds the absolute, resolved `path`: the one
// with the longest mount point that is the path or a directory above it,
// the last of equal ones (a later mount covers an earlier one there). All
// empty when none does.
MountInfo FindMount(std::string_view table, std::string_view path);

// A field of the table with its octal escapes ("\040" for a space) decoded.
std::string UnescapeMountField(std::string_view field);

// Local time of `epoch` (seconds since 1970) in ISO 8601 with the offset,
// such as "2026-12-22T18:05:31+01:00"; empty when it cannot be told.
std::string IsoLocalTime(std::int64_t epoch);

// Seconds since 1970 now, by the installed backend's clock.
std::int64_t SecondsNow();

}  // namespace os
