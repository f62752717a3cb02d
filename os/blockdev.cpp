// sysfs's block layer: /sys/dev/block/MAJ:MIN links to the device's
// directory; a partition's directory holds a "partition" file and lies in
// its disk's; a stacked device (device-mapper, md) lists what it is built
// on in slaves/, links to their directories again. A whole disk's facts
// are files of its directory, its queue/ and its device/.
#include "os/blockdev.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace os {

namespace {

namespace fs = std::filesystem;

// Deep enough for any real stack (dm over md over partitions); a loop in a
// broken tree ends there.
constexpr int kMaxDepth = 16;
constexpr std::uint64_t kSectorBytes = 512;  // sysfs counts sizes in these, whatever the disk's blocks

// A sysfs value without its line end and trailing spaces; "" when unreadable.
std::string Value(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return "";
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  std::size_t end = s.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

std::optional<std::uint64_t> Number(const fs::path& file) {
  std::string s = Value(file);
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  try {
    return std::stoull(s);
  } catch (const std::exception&) {
    return std::nullopt;  // out of range
  }
}

std::uint32_t BlockBytes(const fs::path& file) {
  std::optional<std::uint64_t> n = Number(file);
  return n && *n <= UINT32_MAX ? static_cast<std::uint32_t>(*n) : 0;
}

BlockDisk Disk(const fs::path& dir) {
  BlockDisk disk;
  disk.name = dir.filename().string();
  disk.model = Value(dir / "device" / "model");
  disk.vendor = Value(dir / "device" / "vendor");
  if (std::optional<std::uint64_t> sectors = Number(dir / "size");
      sectors && *sectors <= UINT64_MAX / kSectorBytes)
    disk.size_bytes = *sectors * kSectorBytes;
  if (std::optional<std::uint64_t> r = Number(dir / "queue" / "rotational"); r && *r <= 1)
    disk.rotational = *r == 1;
  disk.logical_block_bytes = BlockBytes(dir / "queue" / "logical_block_size");
  disk.physical_block_bytes = BlockBytes(dir / "queue" / "physical_block_size");
  disk.scheduler = SchedulerInUse(Value(dir / "queue" / "scheduler"));
  return disk;
}

// The device's directory with its links resolved; empty when there is none.
fs::path Resolve(const fs::path& link) {
  std::error_code error;
  fs::path dir = fs::canonical(link, error);
  if (error || !fs::is_directory(dir, error)) return {};
  return dir;
}

bool IsPartition(const fs::path& dir) {
  std::error_code error;
  return fs::exists(dir / "partition", error);
}

// The disks under the device at `dir`, added to `disks` once each.
void Collect(const fs::path& dir, int depth, std::vector<BlockDisk>& disks) {
  if (depth > kMaxDepth) return;
  fs::path device = IsPartition(dir) ? dir.parent_path() : dir;
  std::vector<fs::path> slaves;
  std::error_code error;
  for (fs::directory_iterator it(device / "slaves", error), end; !error && it != end; it.increment(error))
    if (fs::path slave = Resolve(it->path()); !slave.empty()) slaves.push_back(slave);
  if (slaves.empty()) {
    std::string name = device.filename().string();
    bool known = std::any_of(disks.begin(), disks.end(), [&](const BlockDisk& d) { return d.name == name; });
    if (!known) disks.push_back(Disk(device));
    return;
  }
  // Listed in name order, as the kernel's own tools show them.
  std::sort(slaves.begin(), slaves.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  for (const fs::path& slave : slaves) Collect(slave, depth + 1, disks);
}

BlockStack StackAt(const fs::path& dir) {
  BlockStack stack;
  if (dir.empty()) return stack;
  stack.device = dir.filename().string();
  Collect(dir, 0, stack.disks);
  return stack;
}

}  // namespace

std::string SchedulerInUse(std::string_view line) {
  std::size_t open = line.find('[');
  std::size_t close = line.find(']', open);
  if (open != std::string_view::npos && close != std::string_view::npos)
    return std::string(line.substr(open + 1, close - open - 1));
  return line.find(' ') == std::string_view::npos ? std::string(line) : "";
}

BlockStack QueryBlockStack(std::string_view sys_root, unsigned major, unsigned minor) {
  std::string node = std::to_string(major) + ":" + std::to_string(minor);
  return StackAt(Resolve(fs::path(sys_root) / "dev" / "block" / node));
}

BlockStack QueryBlockStackByName(std::string_view sys_root, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return {};
  fs::path block = fs::path(sys_root) / "class" / "block";
  if (fs::path dir = Resolve(block / name); !dir.empty()) return StackAt(dir);
  // A device-mapper device goes by its own name under /dev/mapper.
  std::error_code error;
  for (fs::directory_iterator it(block, error), end; !error && it != end; it.increment(error))
    if (Value(it->path() / "dm" / "name") == name) return StackAt(Resolve(it->path()));
  return {};
}

}  // namespace os
