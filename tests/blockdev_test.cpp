// The disks under a file system, read from a sysfs tree laid out in a
// temporary directory as the kernel lays out /sys: devices in
// devices/..., dev/block/MAJ:MIN and class/block/NAME linking to them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/blockdev.h"
#include "tests/support/test_backend.h"

namespace {

namespace fs = std::filesystem;

class FakeSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(dir_.path()) / "sys";
    Disk("devices/pci0/host0/block/sda", 1953525168, "WDC WD10EZEX-08W    \n", "ATA     \n", "1", "512",
         "4096", "none [mq-deadline] kyber bfq\n");
    Partition("devices/pci0/host0/block/sda/sda1", 8, 1);
    Partition("devices/pci0/host0/block/sda/sda2", 8, 2);
    Disk("devices/pci0/host1/block/sdb", 500118192, "Samsung SSD 860\n", "ATA\n", "0", "512", "512",
         "[none] mq-deadline\n");
    Partition("devices/pci0/host1/block/sdb/sdb1", 8, 17);
    Disk("devices/pci0/nvme/nvme0/nvme0n1", 1953525168, "Samsung SSD 980 PRO 1TB \n", nullptr, "0", "512",
         "512", "[none] mq-deadline\n");
    Node("devices/pci0/nvme/nvme0/nvme0n1", 259, 0);
    Node("devices/pci0/host0/block/sda", 8, 0);
    Node("devices/pci0/host1/block/sdb", 8, 16);
    // A loop device: no device/ directory, so neither model nor vendor.
    Disk("devices/virtual/block/loop0", 2048, nullptr, nullptr, "0", "512", "512", "[none] mq-deadline\n");
    Node("devices/virtual/block/loop0", 7, 0);
    // dm-0 over a partition of sda and the whole of sdb; md0 over sdb1 and
    // the NVMe disk; dm-1 over md0; dm-2 over both partitions of sda.
    Stacked("devices/virtual/block/dm-0", 253, 0,
            {"devices/pci0/host0/block/sda/sda1", "devices/pci0/host1/block/sdb"});
    Write("devices/virtual/block/dm-0/dm/name", "vg-root\n");
    Stacked("devices/virtual/block/md0", 9, 0,
            {"devices/pci0/nvme/nvme0/nvme0n1", "devices/pci0/host1/block/sdb/sdb1"});
    Stacked("devices/virtual/block/dm-1", 253, 1, {"devices/virtual/block/md0"});
    Stacked("devices/virtual/block/dm-2", 253, 2,
            {"devices/pci0/host0/block/sda/sda2", "devices/pci0/host0/block/sda/sda1"});
    // A broken tree: a device built on itself.
    Stacked("devices/virtual/block/dm-3", 253, 3, {"devices/virtual/block/dm-3"});
  }

  std::string Root() const { return root_.string(); }

  void Write(const std::string& file, const std::string& text) {
    fs::path p = root_ / file;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }

  // `link` (under the root) pointing at `target` (under the root) by a
  // relative path, as sysfs's links do.
  void Link(const std::string& link, const std::string& target) {
    fs::path l = root_ / link;
    fs::create_directories(l.parent_path());
    fs::create_directory_symlink(fs::relative(root_ / target, l.parent_path()), l);
  }

  void Node(const std::string& dir, unsigned major, unsigned minor) {
    Link("dev/block/" + std::to_string(major) + ":" + std::to_string(minor), dir);
    Link("class/block/" + fs::path(dir).filename().string(), dir);
  }

  void Disk(const std::string& dir, unsigned long long sectors, const char* model, const char* vendor,
            const char* rotational, const char* logical, const char* physical, const char* scheduler) {
    Write(dir + "/size", std::to_string(sectors) + "\n");
    if (model) Write(dir + "/device/model", model);
    if (vendor) Write(dir + "/device/vendor", vendor);
    Write(dir + "/queue/rotational", std::string(rotational) + "\n");
    Write(dir + "/queue/logical_block_size", std::string(logical) + "\n");
    Write(dir + "/queue/physical_block_size", std::string(physical) + "\n");
    Write(dir + "/queue/scheduler", scheduler);
  }

  void Partition(const std::string& dir, unsigned major, unsigned minor) {
    Write(dir + "/partition", "1\n");
    Write(dir + "/size", "2048\n");
    Node(dir, major, minor);
  }

  void Stacked(const std::string& dir, unsigned major, unsigned minor,
               const std::vector<std::string>& slaves) {
    Write(dir + "/size", "4096\n");
    Write(dir + "/queue/scheduler", "none\n");
    fs::create_directories(root_ / dir / "slaves");
    for (const std::string& s : slaves) Link(dir + "/slaves/" + fs::path(s).filename().string(), s);
    Node(dir, major, minor);
  }

  static std::vector<std::string> Names(const os::BlockStack& stack) {
    std::vector<std::string> names;
    for (const os::BlockDisk& d : stack.disks) names.push_back(d.name);
    return names;
  }

  vtest::TempDir dir_;
  fs::path root_;
};

TEST_F(FakeSysfs, TheStackIsFollowedDownToTheWholeDisks) {
  struct Case {
    unsigned major, minor;
    const char* device;
    std::vector<std::string> disks;
  };
  const Case cases[] = {
      {8, 1, "sda1", {"sda"}},               // a partition: its disk
      {8, 0, "sda", {"sda"}},                // a whole disk
      {259, 0, "nvme0n1", {"nvme0n1"}},      // a disk whose directory is not under block/
      {253, 0, "dm-0", {"sda", "sdb"}},      // device-mapper over a partition and a disk
      {9, 0, "md0", {"nvme0n1", "sdb"}},     // md, its members in name order
      {253, 1, "dm-1", {"nvme0n1", "sdb"}},  // device-mapper over md
      {253, 2, "dm-2", {"sda"}},             // two partitions of one disk: the disk once
      {7, 0, "loop0", {"loop0"}},            // a loop device is its own disk
      {253, 3, "dm-3", {}},                  // built on itself: no disk, and an end
      {0, 25, "", {}},                       // tmpfs, overlay, NFS: no block device
      {8, 99, "", {}},                       // a number sysfs does not know
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + ":" + std::to_string(c.minor));
    os::BlockStack stack = os::QueryBlockStack(Root(), c.major, c.minor);
    EXPECT_EQ(stack.device, c.device);
    EXPECT_EQ(Names(stack), c.disks);
  }
  EXPECT_EQ(os::QueryBlockStack(Root() + "/missing", 8, 1).device, "");
}

TEST_F(FakeSysfs, EachDiskTellsWhatSysfsHas) {
  os::BlockStack stack = os::QueryBlockStack(Root(), 253, 0);
  ASSERT_EQ(stack.disks.size(), 2u);
  const os::BlockDisk& sda = stack.disks[0];
  EXPECT_EQ(sda.model, "WDC WD10EZEX-08W");  // trailing spaces and the line end gone
  EXPECT_EQ(sda.vendor, "ATA");
  EXPECT_EQ(sda.size_bytes, 1953525168ull * 512);
  EXPECT_EQ(sda.rotational, true);
  EXPECT_EQ(sda.logical_block_bytes, 512u);
  EXPECT_EQ(sda.physical_block_bytes, 4096u);
  EXPECT_EQ(sda.scheduler, "mq-deadline");
  EXPECT_EQ(stack.disks[1].rotational, false);
  EXPECT_EQ(stack.disks[1].scheduler, "none");

  os::BlockDisk nvme = os::QueryBlockStack(Root(), 259, 0).disks.at(0);
  EXPECT_EQ(nvme.model, "Samsung SSD 980 PRO 1TB");
  EXPECT_EQ(nvme.vendor, "");  // the file is not there

  os::BlockDisk loop = os::QueryBlockStack(Root(), 7, 0).disks.at(0);
  EXPECT_EQ(loop.model, "");
  EXPECT_EQ(loop.size_bytes, 2048u * 512);
}

TEST_F(FakeSysfs, ValuesThatAreNotNumbersAreNotKnown) {
  const std::string sdb = "devices/pci0/host1/block/sdb";
  Write(sdb + "/size", "lots\n");
  Write(sdb + "/queue/rotational", "2\n");
  Write(sdb + "/queue/logical_block_size", "99999999999\n");
  fs::remove(root_ / sdb / "queue" / "physical_block_size");
  fs::remove(root_ / sdb / "queue" / "scheduler");
  os::BlockDisk d = os::QueryBlockStack(Root(), 8, 16).disks.at(0);
  EXPECT_FALSE(d.size_bytes.has_value());
  EXPECT_FALSE(d.rotational.has_value());
  EXPECT_EQ(d.logical_block_bytes, 0u);
  EXPECT_EQ(d.physical_block_bytes, 0u);
  EXPECT_EQ(d.scheduler, "");
  EXPECT_EQ(d.model, "Samsung SSD 860");
}

// btrfs gives its files a device number of its own: the mount's source
// names the device instead, by its node or, for device-mapper, its name.
TEST_F(FakeSysfs, ADeviceIsFoundByItsName) {
  struct Case {
    const char* name;
    const char* device;
    std::vector<std::string> disks;
  };
  const Case cases[] = {
      {"sdb1", "sdb1", {"sdb"}},
      {"vg-root", "dm-0", {"sda", "sdb"}},
      {"nvme0n1", "nvme0n1", {"nvme0n1"}},
      {"nothing", "", {}},
      {"..", "", {}},
      {"../block", "", {}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::BlockStack stack = os::QueryBlockStackByName(Root(), c.name);
    EXPECT_EQ(stack.device, c.device);
    EXPECT_EQ(Names(stack), c.disks);
  }
}

TEST(Scheduler, TheBracketedOneIsInUse) {
  struct Case {
    const char* line;
    const char* in_use;
  };
  const Case cases[] = {
      {"none [mq-deadline] kyber bfq", "mq-deadline"},
      {"[none] mq-deadline", "none"},
      {"[bfq]", "bfq"},
      {"none", "none"},
      {"noop deadline", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(os::SchedulerInUse(c.line), c.in_use) << c.line;
}

}  // namespace
