// The drive table: which directory a drive letter stands for, how names
// with a drive resolve, and what DosQFSInfo says about a drive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/drives.h"
#include "os/errors.h"
#include "tests/support/test_backend.h"

namespace {

using namespace os;

// A current directory, with D mapped to a directory in it and E to one
// that does not exist; every other drive variable unset.
class Drives : public ::testing::Test {
 protected:
  vtest::TempDir dir;
  std::string d_dir = dir.path() + "/d";
  vtest::SystemServices services;

  void SetUp() override {
    ASSERT_EQ(::mkdir(d_dir.c_str(), 0755), 0);
    for (char c = 'A'; c <= 'Z'; ++c) Unset(c);
    ::unsetenv("VORLA_DRIVE_d");
    ::setenv("VORLA_DRIVE_D", d_dir.c_str(), 1);
    ::setenv("VORLA_DRIVE_E", (dir.path() + "/missing").c_str(), 1);
  }
  ~Drives() override {
    for (char c = 'A'; c <= 'Z'; ++c) Unset(c);
    ::unsetenv("VORLA_DRIVE_d");
  }
  static void Unset(char c) { ::unsetenv((std::string("VORLA_DRIVE_") + c).c_str()); }

  // The directory of a letter, or "-" for none.
  static std::string Dir(char letter) {
    char out[4096];
    return DriveDirectory(letter, out, sizeof out) ? out : "-";
  }
  // Where a name leads: the directory it is reached through, then the
  // name in it; "-" for a drive that is not ready.
  static std::string Resolved(const char* name) {
    int dir = 0;
    const char* rest = nullptr;
    if (!DriveLocate(name, &dir, &rest)) return "-";
    if (dir == AT_FDCWD) return rest;
    char where[4096];
    ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(dir)).c_str(), where, sizeof where - 1);
    return n > 0 ? std::string(where, static_cast<std::size_t>(n)) + "/" + rest : "?";
  }
};

TEST_F(Drives, LettersAndTheirDirectories) {
  EXPECT_EQ(Dir('C'), ".");
  EXPECT_EQ(Dir('c'), ".");
  EXPECT_EQ(Dir('D'), d_dir);
  EXPECT_EQ(Dir('d'), d_dir) << "the variable is named by the upper-case letter";
  EXPECT_EQ(Dir('F'), "-");
  EXPECT_EQ(Dir('1'), "-");
  EXPECT_EQ(Dir(':'), "-");
  ::setenv("VORLA_DRIVE_d", "/lower", 1);
  ::setenv("VORLA_DRIVE_F", "", 1);
  EXPECT_EQ(Dir('f'), "-") << "an empty variable maps nothing";
  Unset('D');
  EXPECT_EQ(Dir('d'), "-") << "a lower-case variable is not consulted";
  ::setenv("VORLA_DRIVE_C", d_dir.c_str(), 1);
  EXPECT_EQ(Dir('c'), d_dir) << "drive C can be mapped too";
}

TEST_F(Drives, NamesWithADriveResolveInItsDirectory) {
  EXPECT_EQ(Resolved("d:VORLA003.TMP"), d_dir + "/VORLA003.TMP");
  EXPECT_EQ(Resolved("D:VORLA003.TMP"), d_dir + "/VORLA003.TMP");
  EXPECT_EQ(Resolved("C:VORLA001.TMP"), dir.path() + "/VORLA001.TMP");
  EXPECT_EQ(Resolved("VORLA.LOG"), "VORLA.LOG") << "no drive: the current directory";
  EXPECT_EQ(Resolved("q:VORLA001.TMP"), "-");

  // A file made through drive D lands in D's directory and goes from there.
  FileHandle h = 0;
  std::uint16_t action = 0;
  ASSERT_EQ(DosOpen("d:VORLA003.TMP", &h, &action, 100, 0, 0x12, 0x12, 0), kNoError);
  DosClose(h);
  EXPECT_TRUE(dir.exists("d/VORLA003.TMP"));
  EXPECT_FALSE(dir.exists("VORLA003.TMP"));
  EXPECT_EQ(DosDelete("d:VORLA003.TMP", 0), kNoError);
  EXPECT_FALSE(dir.exists("d/VORLA003.TMP"));
}

TEST_F(Drives, OnlyAMappedExistingDirectoryIsReady) {
  const struct {
    std::uint16_t drive;
    std::uint16_t level, size;
    std::uint16_t rc;
  } cases[] = {
      {3, 1, 18, kNoError},              // C: the current directory
      {0, 1, 18, kNoError},              // the default drive is C
      {4, 1, 18, kNoError},              // D: mapped
      {5, 1, 18, ERROR_PATH_NOT_FOUND},  // E: mapped to nothing there
      {6, 1, 18, ERROR_INVALID_DRIVE},   // F: not mapped
      {27, 1, 18, ERROR_INVALID_DRIVE},  // no such letter
      {3, 2, 18, 124},                   // only level 1
      {3, 1, 17, 111},                   // the buffer must hold 18 bytes
  };
  for (const auto& c : cases) {
    unsigned char buf[18];
    EXPECT_EQ(DosQFSInfo(c.drive, c.level, buf, c.size), c.rc) << "drive " << c.drive;
  }
}

// Why a drive is not ready, as row 25 says it.
TEST_F(Drives, ADriveNotReadySaysWhy) {
  dir.write("plain", "");
  const struct {
    std::string setting;  // of VORLA_DRIVE_H, "" for unset
    std::uint16_t rc;
    std::string reason;
  } cases[] = {
      {"", ERROR_INVALID_DRIVE, "VORLA_DRIVE_H is not set"},
      {dir.path() + "/missing", ERROR_PATH_NOT_FOUND, dir.path() + "/missing: No such file or directory"},
      {dir.path() + "/plain", ERROR_PATH_NOT_FOUND, dir.path() + "/plain is not a directory"},
      // No call takes it: too long, not unset.
      {"/" + std::string(PATH_MAX - 1, 'a'), ErrorFromErrno(ENAMETOOLONG),
       "VORLA_DRIVE_H: File name too long"},
      {std::string(PATH_MAX + 100, '/'), ErrorFromErrno(ENAMETOOLONG), "VORLA_DRIVE_H: File name too long"},
  };
  for (const auto& c : cases) {
    if (c.setting.empty()) Unset('H');
    else ::setenv("VORLA_DRIVE_H", c.setting.c_str(), 1);
    unsigned char buf[18];
    std::uint16_t rc = DosQFSInfo(8, 1, buf, sizeof buf);
    EXPECT_EQ(rc, c.rc) << c.setting.size();
    EXPECT_EQ(ErrorReason(rc), c.reason) << c.setting.size();
  }
}

// Another run holding a drive's directory, by whatever path it reached
// it, makes the drive not ready; once it lets go, the drive is taken here
// and a further run is kept off.
TEST_F(Drives, ADirectoryAnotherRunTestsIsNotReady) {
  const std::string link = dir.path() + "/d-link";
  ASSERT_EQ(::symlink(d_dir.c_str(), link.c_str()), 0);
  ::setenv("VORLA_DRIVE_G", link.c_str(), 1);
  int other = ::open(d_dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  unsigned char buf[18];
  for (std::uint16_t drive : {std::uint16_t{4}, std::uint16_t{7}}) {
    EXPECT_EQ(DosQFSInfo(drive, 1, buf, sizeof buf), ERROR_NOT_READY) << "drive " << drive;
    EXPECT_STREQ(ErrorReason(ERROR_NOT_READY), "another vorla run is testing it");
  }
  EXPECT_EQ(DosQFSInfo(3, 1, buf, sizeof buf), kNoError);  // C is another directory
  ::close(other);
  EXPECT_EQ(DosQFSInfo(4, 1, buf, sizeof buf), kNoError);
  EXPECT_EQ(DosQFSInfo(7, 1, buf, sizeof buf), kNoError);  // the same directory again: still this run's
  int next = ::open(d_dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(next, 0);
  EXPECT_NE(::flock(next, LOCK_EX | LOCK_NB), 0);
  ::close(next);
  EXPECT_EQ(DosQFSInfo(3, 1, buf, sizeof buf), kNoError);  // taking C lets D go
  next = ::open(d_dir.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_EQ(::flock(next, LOCK_EX | LOCK_NB), 0);
  ::close(next);
}

TEST_F(Drives, LevelOneComesFromTheFileSystem) {
  unsigned char buf[20];
  std::memset(buf, 0xAA, sizeof buf);
  ASSERT_EQ(DosQFSInfo(4, 1, buf, 18), kNoError);
  struct statvfs fs {};
  ASSERT_EQ(::statvfs(d_dir.c_str(), &fs), 0);
  std::uint32_t id, units, total, avail;
  std::uint16_t sector;
  std::memcpy(&id, buf, 4);
  std::memcpy(&units, buf + 4, 4);
  std::memcpy(&total, buf + 8, 4);
  std::memcpy(&avail, buf + 12, 4);
  std::memcpy(&sector, buf + 16, 2);
  std::uint32_t block = static_cast<std::uint32_t>(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
  EXPECT_EQ(id, static_cast<std::uint32_t>(fs.f_fsid));
  EXPECT_EQ(static_cast<unsigned long long>(units) * sector, block) << "a unit is one block";
  EXPECT_EQ(total, static_cast<std::uint32_t>(fs.f_blocks));
  EXPECT_LE(avail, total);
  EXPECT_EQ(buf[18], 0xAA) << "nothing past the 18 bytes";
}

}  // namespace
