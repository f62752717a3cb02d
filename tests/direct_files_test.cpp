// A timed loop's own DosRead and DosWrite: the real backend's results,
// a short transfer and a failure included, and only where the installed
// backend's files are the system's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/backend.h"
#include "os/direct_files.h"
#include "os/errors.h"
#include "tests/support/fault_backend.h"
#include "tests/support/layer.h"

namespace {

class DirectFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(pipe_), 0); }
  void TearDown() override {
    for (int fd : pipe_)
      if (fd >= 0) ::close(fd);
  }
  vtest::SystemServices services_;
  int pipe_[2] = {-1, -1};
};

TEST_F(DirectFiles, AWholeTransferIsOneCall) {
  std::uint16_t moved = 0;
  EXPECT_EQ(os::DirectWrite(static_cast<os::FileHandle>(pipe_[1]), "abcde", 5, &moved), os::kNoError);
  EXPECT_EQ(moved, 5);
  char got[5] = {};
  EXPECT_EQ(os::DirectRead(static_cast<os::FileHandle>(pipe_[0]), got, 5, &moved), os::kNoError);
  EXPECT_EQ(moved, 5);
  EXPECT_EQ(std::memcmp(got, "abcde", 5), 0);
}

// A read that returns less is followed by more for the rest; only the end
// of the data leaves the count short, and no data at all reads nothing.
TEST_F(DirectFiles, AShortReadTakesTheRestOrEndsWithTheData) {
  ASSERT_EQ(::write(pipe_[1], "abc", 3), 3);
  ::close(pipe_[1]);
  pipe_[1] = -1;
  char got[8] = {};
  std::uint16_t moved = 99;
  EXPECT_EQ(os::DirectRead(static_cast<os::FileHandle>(pipe_[0]), got, 8, &moved), os::kNoError);
  EXPECT_EQ(moved, 3);
  EXPECT_EQ(std::memcmp(got, "abc", 3), 0);
  EXPECT_EQ(os::DirectRead(static_cast<os::FileHandle>(pipe_[0]), got, 8, &moved), os::kNoError);
  EXPECT_EQ(moved, 0);
}

TEST_F(DirectFiles, AFailedCallGivesTheSystemsReason) {
  std::uint16_t moved = 99;
  std::uint16_t rc = os::DirectWrite(static_cast<os::FileHandle>(pipe_[0]), "x", 1, &moved);  // the read end
  EXPECT_EQ(rc, os::ErrorFromErrno(EBADF));
  EXPECT_EQ(moved, 0);
  EXPECT_STREQ(os::ErrorName(rc), "EBADF");
  char got[1];
  rc = os::DirectRead(static_cast<os::FileHandle>(pipe_[1]), got, 1, &moved);
  EXPECT_EQ(rc, os::ErrorFromErrno(EBADF));
  EXPECT_EQ(moved, 0);
}

// The real backend's files are plain; a layer over it, the fault
// backend above all, is not, so that it still sees every call.
TEST_F(DirectFiles, OnlyTheRealBackendsFilesArePlain) {
  EXPECT_TRUE(os::PlainFiles());
  {
    vtest::FaultBackend faults(services_);
    EXPECT_FALSE(os::PlainFiles());
  }
  EXPECT_TRUE(os::PlainFiles());
}

}  // namespace
