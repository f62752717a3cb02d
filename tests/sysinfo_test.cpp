// Facts about the machine and the tested directory, and the local time text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <string>

#include "os/sysinfo.h"
#include "tests/support/test_backend.h"

namespace {

using os::FindMount;
using os::UnescapeMountField;

// The temporary directory's own path may lead through symbolic links, so expected paths are
// resolved before comparing. A path that cannot be resolved gives "".
std::string RealPath(const std::string& path) {
  char out[PATH_MAX];
  return ::realpath(path.c_str(), out) ? out : "";
}

TEST(MountTable, EscapesAreDecoded) {
  struct Case {
    const char* field;
    std::string decoded;
  };
  // An escape is a backslash and three octal digits: 040 is 32, the space, and 134 is 92, the
  // backslash itself. Too few digits, a digit above 7 or a backslash at the end leave the text as
  // it stands.
  const Case cases[] = {
      {"/mnt/my\\040disk", "/mnt/my disk"},
      {"a\\011b\\012c", "a\tb\nc"},
      {"back\\134slash", "back\\slash"},
      {"\\101\\102", "AB"},
      {"short\\04", "short\\04"},
      {"not\\089octal", "not\\089octal"},
      {"end\\", "end\\"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UnescapeMountField(c.field), c.decoded) << c.field;
}

TEST(MountTable, TheDeepestMountHoldsThePath) {
  // Between the mount's options and the "-" stand none, one or two optional fields here, so the
  // file system's type has to be found from the separator, not by counting. The last line also has
  // no newline at its end.
  const char* table =
      "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
      "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
      "40 28 8:17 / /home rw shared:5 master:2 - xfs /dev/sdb1 rw\n"
      "41 28 0:41 / /mnt/my\\040disk rw - fuse.sshfs user@host:/a\\134b rw,user_id=0\n"
      "42 28 0:42 / /mnt/tmp rw - tmpfs tmpfs rw\n"
      "not a mount line\n"
      "43 42 0:43 / /mnt/tmp rw - btrfs /dev/sdc rw\n"
      "44 28 0:44 / /mnt/cut rw no-separator ext4 /dev/sdd";  // no "-": not a mount
  struct Case {
    const char* path;
    const char *point, *fs, *device;
  };
  // A mount matches by whole path components: /homes/ann is not under /home, nor /mnt/my under
  // "/mnt/my disk". Of the two mounts at /mnt/tmp the later line wins, as it covers the earlier
  // one. A relative path is under no mount.
  const Case cases[] = {
      {"/", "/", "ext4", "/dev/vda"},
      {"/usr/lib", "/", "ext4", "/dev/vda"},
      {"/home", "/home", "xfs", "/dev/sdb1"},
      {"/home/ann/x", "/home", "xfs", "/dev/sdb1"},
      {"/homes/ann", "/", "ext4", "/dev/vda"},
      {"/proc/self", "/proc", "proc", "proc"},
      {"/mnt/my disk/f", "/mnt/my disk", "fuse.sshfs", "user@host:/a\\b"},
      {"/mnt/my", "/", "ext4", "/dev/vda"},
      {"/mnt/tmp/x", "/mnt/tmp", "btrfs", "/dev/sdc"},
      {"/mnt/cut/x", "/", "ext4", "/dev/vda"},
      {"relative", "", "", ""},
  };
  for (const Case& c : cases) {
    os::MountInfo m = FindMount(table, c.path);
    EXPECT_EQ(m.point, c.point) << c.path;
    EXPECT_EQ(m.fs, c.fs) << c.path;
    EXPECT_EQ(m.device, c.device) << c.path;
  }
  EXPECT_EQ(FindMount("", "/").fs, "");
}

TEST(MountTable, OptionsOfTheMountAndOfTheFileSystem) {
  // The options before the separator belong to the mount, those after the device to the file
  // system. The second line ends at its device, so its file system options must come out empty,
  // not borrowed from another field.
  const char* table =
      "28 1 254:0 / / rw,noatime shared:1 - ext4 /dev/vda rw,errors=remount-ro\n"
      "29 28 0:30 / /mnt/odd ro,nosuid - fuse.x a\\040b\n";  // no super block options
  os::MountInfo root = FindMount(table, "/srv");
  EXPECT_EQ(root.options, "rw,noatime");
  EXPECT_EQ(root.fs_options, "rw,errors=remount-ro");
  os::MountInfo odd = FindMount(table, "/mnt/odd");
  EXPECT_EQ(odd.options, "ro,nosuid");
  EXPECT_EQ(odd.fs_options, "");
  EXPECT_EQ(odd.device, "a b");
}

// A mount found by its ID is that mount, also where another is mounted
// over it at the same point; an ID the table lacks finds none.
TEST(MountTable, AMountByItsId) {
  // 35 is mounted over 30 at the same point, so a lookup by path would reach just the ramfs; the
  // ID still finds the covered tmpfs.
  const char* table =
      "28 1 254:0 / / rw shared:1 - ext4 /dev/vda rw\n"
      "30 28 0:27 / /dev/shm rw - tmpfs tmpfs rw,size=1k\n"
      "35 30 0:31 / /dev/shm ro - ramfs none rw\n";
  EXPECT_EQ(os::FindMountById(table, 30).fs, "tmpfs");
  EXPECT_EQ(os::FindMountById(table, 30).fs_options, "rw,size=1k");
  EXPECT_EQ(os::FindMountById(table, 35).fs, "ramfs");
  EXPECT_EQ(os::FindMountById(table, 28).point, "/");
  EXPECT_EQ(os::FindMountById(table, 3).fs, "") << "not the start of another ID";
}

// File system type names by the kernel's magic numbers, for the ones a
// test machine is likely to have.
std::set<std::string> NamesOf(long magic) {
  // The result is a set because ext2, ext3 and ext4 share one number. An empty set means the
  // number is not listed here, and the caller then leaves the name unchecked.
  switch (magic) {
    case 0xEF53:
      return {"ext2", "ext3", "ext4"};
    case 0x01021994:
      return {"tmpfs"};
    case 0x58465342:
      return {"xfs"};
    case 0x9123683E:
      return {"btrfs"};
    case 0x794C7630:
      return {"overlay"};
    default:
      return {};
  }
}

TEST(DriveInfo, OfATemporaryDirectory) {
  vtest::TempDir dir;
  // TempDir has made its directory current, so relative names land inside it.
  ASSERT_EQ(::mkdir("real", 0755), 0);
  ASSERT_EQ(::symlink("real", "link"), 0);
  std::string real = RealPath(dir.path()) + "/real";
  // Three spellings of one directory, through the link, directly and with dots, must resolve to
  // the same path.
  for (const char* name : {"link", "real", "./link/."}) {
    os::DriveInfo d = os::QueryDrive(name);
    EXPECT_EQ(d.path, real) << name;
    EXPECT_FALSE(d.fs.empty());
    EXPECT_FALSE(d.device.empty());
    EXPECT_FALSE(d.mount_options.empty());
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs("real", &vfs), 0);
    EXPECT_TRUE(d.has_free);
    // Free space can change between the two calls, so it is held only against the total size,
    // f_blocks counted in units of f_frsize.
    EXPECT_LE(d.free, static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize);
    struct statfs fs {};
    ASSERT_EQ(::statfs("real", &fs), 0);
    EXPECT_TRUE(d.has_in_memory);
    // The cast gives both sides the same type, whatever width and sign the platform uses for
    // f_type.
    EXPECT_EQ(d.in_memory,
              fs.f_type == 0x01021994 || fs.f_type == static_cast<decltype(fs.f_type)>(0x858458F6));
    std::set<std::string> names = NamesOf(static_cast<long>(fs.f_type));
    if (!names.empty()) {
      EXPECT_TRUE(names.count(d.fs)) << d.fs << " for magic " << fs.f_type;
    }
  }
  EXPECT_EQ(os::QueryDrive(".").path, RealPath(dir.path()));

  // A missing directory gives empty texts, and has_free tells an unknown amount from a full disk.
  os::DriveInfo missing = os::QueryDrive("no-such-dir");
  EXPECT_EQ(missing.path, "");
  EXPECT_EQ(missing.fs, "");
  EXPECT_FALSE(missing.has_free);
}

TEST(DriveInfo, AMemoryFileSystemIsNamedSo) {
  struct statfs fs {};
  // Without a writable tmpfs there the test has nothing to ask about, so it is skipped, not
  // failed.
  if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != 0x01021994 || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no writable tmpfs at /dev/shm";
  char name[] = "/dev/shm/vorla-test-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  // The answer is held in d, so the directory can be removed before the checks. mkdtemp has put
  // the final name into the array, which the path is compared with below.
  os::DriveInfo d = os::QueryDrive(name);
  ::rmdir(name);
  EXPECT_EQ(d.path, name);
  EXPECT_EQ(d.fs, "tmpfs");
  EXPECT_TRUE(d.in_memory);
  // A tmpfs has no block device under it, so there is no disk to name either.
  EXPECT_EQ(d.block_device, "");
  EXPECT_TRUE(d.disks.empty());
  EXPECT_FALSE(d.mount_options.empty());
}

TEST(HostInfo, NamesTheMachine) {
  os::HostInfo h = os::QueryHost();
  EXPECT_EQ(h.sysname, "Linux");
  EXPECT_FALSE(h.name.empty());
  EXPECT_FALSE(h.release.empty());
  EXPECT_FALSE(h.machine.empty());
  // Processors and memory differ between machines, so they get lower bounds instead of exact
  // values.
  EXPECT_GE(h.cpus, 1u);
  EXPECT_GT(h.memory, 1u << 20);
}

TEST(IsoTime, LocalTimeWithItsOffset) {
  const char* saved = std::getenv("TZ");
  // The value is copied because setenv may change or free the text that getenv points to. The
  // pointer itself still tells an unset TZ from an empty one.
  std::string keep = saved ? saved : "";
  struct Case {
    const char* tz;
    std::int64_t epoch;
    const char* text;
  };
  // POSIX zone texts count hours west of Greenwich, so CET-1 is +01:00 and EST5 is -05:00. The
  // moment 1782900000 is 10:00 UTC: 12:00 in Central European summer time, 05:00 at -05:00 and
  // 15:30 at +05:30. The rules are written out, so no time zone database is needed.
  const Case cases[] = {
      {"UTC0", 668181847, "1991-03-05T14:04:07+00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1797959131, "2026-12-22T18:05:31+01:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1782900000, "2026-07-01T12:00:00+02:00"},
      {"EST5", 1782900000, "2026-07-01T05:00:00-05:00"},
      {"IST-5:30", 1782900000, "2026-07-01T15:30:00+05:30"},
      {"UTC0", 0, "1970-01-01T00:00:00+00:00"},
  };
  for (const Case& c : cases) {
    ::setenv("TZ", c.tz, 1);
    // The loop does not call tzset(), so IsoLocalTime has to follow the TZ in force at each call.
    EXPECT_EQ(os::IsoLocalTime(c.epoch), c.text) << c.tz;
  }
  // TZ belongs to the whole process, so it is put back, or unset again, and tzset() makes the C
  // library take it up for later tests.
  if (saved) ::setenv("TZ", keep.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
