// The whole disks under a file system, as the kernel's sysfs tells of them:
// from the file system's device through a partition to its disk, and
// through device-mapper and md (their slaves) down to the disks below.
// Only sysfs is read, under a root given so that a copy of it can stand in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// One whole disk. Text values are the kernel's as they are (trailing
// spaces and line ends removed): bytes from outside, to be escaped before
// any terminal sees them. Empty, 0 or none where sysfs does not tell.
struct BlockDisk {
  std::string name;    // the kernel's name, such as "sda", "nvme0n1", "vda"
  std::string model;   // device/model
  std::string vendor;  // device/vendor
  std::optional<std::uint64_t> size_bytes;
  std::optional<bool> rotational;
  std::uint32_t logical_block_bytes = 0, physical_block_bytes = 0;
  std::string scheduler;  // the queue's scheduler in use, such as "mq-deadline"
};

// What sysfs tells of the block device a file system is on.
struct BlockStack {
  std::string device;            // the kernel's name of that device ("sda2", "dm-0"); "" when none
  std::vector<BlockDisk> disks;  // the whole disks under it, each once, in the order found
};

// The stack under the block device major:minor, with `sys_root` standing
// for /sys. A device sysfs does not know of (a file system without one:
// tmpfs, overlay, NFS) gives an empty stack.
BlockStack QueryBlockStack(std::string_view sys_root, unsigned major, unsigned minor);

// The same for a device known by its kernel name (a mount's source
// "/dev/sdb1" gives "sdb1"), for file systems whose own device number is
// not a block device's (btrfs).
BlockStack QueryBlockStackByName(std::string_view sys_root, std::string_view name);

// The scheduler in use of a queue/scheduler line: the bracketed one
// ("none [mq-deadline] kyber" gives "mq-deadline"), or the line's one word.
std::string SchedulerInUse(std::string_view line);

}  // namespace os
