// The real backend's files and console, on a temporary directory.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "os/console.h"
#include "os/cp437.h"
#include "os/drives.h"
#include "os/errors.h"
#include "os/handles.h"
#include "os/posix_backend.h"
#include "os/scratch.h"
#include "tests/support/test_backend.h"

namespace {

using namespace os;

class Files : public ::testing::Test {
 protected:
  vtest::TempDir dir;
  vtest::SystemServices services;

  std::uint16_t Open(const char* name, std::uint16_t flags, std::uint16_t mode, FileHandle* h,
                     std::uint16_t* action = nullptr, std::uint32_t size = 0) {
    std::uint16_t a = 0;
    std::uint16_t rc = DosOpen(name, h, &a, size, 0, flags, mode, 0);
    if (action) *action = a;
    return rc;
  }
};

constexpr std::uint16_t kReport = FILE_CREATE | FILE_OPEN, kReportMode = 0x12;
constexpr std::uint16_t kReplace = FILE_CREATE | FILE_TRUNCATE, kWriteMode = 0x12;
constexpr std::uint16_t kReadMode = 0x20;

TEST_F(Files, OpenFlagsGiveTheirActions) {
  FileHandle h = 0;
  std::uint16_t action = 0;
  EXPECT_EQ(Open("A.TMP", FILE_OPEN, kReadMode, &h), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(dir.exists("A.TMP"));

  ASSERT_EQ(Open("A.TMP", kReport, kReportMode, &h, &action), kNoError);
  EXPECT_EQ(action, FILE_CREATED);
  std::uint16_t n = 0;
  ASSERT_EQ(DosWrite(h, "hello", 5, &n), kNoError);
  EXPECT_EQ(n, 5);
  ASSERT_EQ(DosClose(h), kNoError);

  ASSERT_EQ(Open("A.TMP", kReport, kReportMode, &h, &action), kNoError);
  EXPECT_EQ(action, FILE_EXISTED);
  std::uint64_t end = 0;
  ASSERT_EQ(DosChgFilePtr(h, 0, FILE_END, &end), kNoError);
  EXPECT_EQ(end, 5u) << "opening an existing report keeps its contents";
  ASSERT_EQ(DosClose(h), kNoError);

  ASSERT_EQ(Open("A.TMP", kReplace, kWriteMode, &h, &action, 3000), kNoError);
  EXPECT_EQ(action, FILE_TRUNCATED);
  ASSERT_EQ(DosClose(h), kNoError);
  EXPECT_EQ(dir.read("A.TMP"), std::string(3000, '\0')) << "replaced, then given its initial size";

  ASSERT_EQ(Open("A.TMP", FILE_OPEN, kReadMode, &h), kNoError);
  char buf[10];
  EXPECT_EQ(DosWrite(h, "x", 1, &n), ERROR_INVALID_HANDLE) << "read-only handle";
  ASSERT_EQ(DosRead(h, buf, 10, &n), kNoError);
  EXPECT_EQ(n, 10);
  ASSERT_EQ(DosClose(h), kNoError);
  EXPECT_EQ(DosDelete("A.TMP", 0), kNoError);
  EXPECT_FALSE(dir.exists("A.TMP"));
  EXPECT_EQ(DosDelete("A.TMP", 0), ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, SharingModesRefuseAFileInUse) {
  FileHandle a = 0, b = 0;
  ASSERT_EQ(Open("LOCK.TMP", kReplace, kWriteMode, &a, nullptr, 0), kNoError);
  std::uint16_t n = 0;
  ASSERT_EQ(DosWrite(a, "keep", 4, &n), kNoError);
  // Deny read/write holds against every other open, in this process too.
  EXPECT_EQ(Open("LOCK.TMP", kReport, kReportMode, &b), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Open("LOCK.TMP", FILE_OPEN, kReadMode, &b), ERROR_SHARING_VIOLATION);
  // A replace never opens the file in use: it is removed, its holder keeps
  // what it wrote, and the new file is another.
  ASSERT_EQ(Open("LOCK.TMP", kReplace, kWriteMode, &b, nullptr, 100), kNoError);
  char kept[4] = {};
  EXPECT_EQ(::pread(a, kept, 4, 0), 4);
  EXPECT_EQ(std::string(kept, 4), "keep");
  ASSERT_EQ(DosClose(a), kNoError);
  ASSERT_EQ(DosClose(b), kNoError);

  // Deny write lets readers share but keeps writers out.
  ASSERT_EQ(Open("LOCK.TMP", FILE_OPEN, kReadMode, &a), kNoError);
  ASSERT_EQ(Open("LOCK.TMP", FILE_OPEN, kReadMode, &b), kNoError);
  EXPECT_EQ(Open("LOCK.TMP", kReport, kReportMode, &n), ERROR_SHARING_VIOLATION);
  DosClose(a);
  DosClose(b);
}

// A file replaced is never reached through a link: the link is removed and
// the file made new; one only opened (the report) is, since its owner may
// keep it elsewhere.
TEST_F(Files, ReplaceNeverFollowsASymbolicLinkOpenDoes) {
  dir.write("TARGET", "precious");
  ASSERT_EQ(::symlink("TARGET", "LINK.TMP"), 0);
  ASSERT_EQ(::link("TARGET", "HARD.TMP"), 0);
  FileHandle h = 0;
  std::uint16_t action = 0;
  for (const char* name : {"LINK.TMP", "HARD.TMP"}) {
    ASSERT_EQ(Open(name, kReplace, kWriteMode, &h, &action, 3000), kNoError) << name;
    EXPECT_EQ(action, FILE_TRUNCATED);
    DosClose(h);
    EXPECT_EQ(dir.read(name), std::string(3000, '\0')) << name;
    EXPECT_EQ(DosDelete(name, 0), kNoError);
  }
  EXPECT_EQ(dir.read("TARGET"), "precious");
  ASSERT_EQ(::symlink("TARGET", "LINK.TMP"), 0);
  ASSERT_EQ(Open("LINK.TMP", kReport, kReportMode, &h, &action), kNoError);
  EXPECT_EQ(action, FILE_EXISTED);
  std::uint64_t end = 0;
  ASSERT_EQ(DosChgFilePtr(h, 0, FILE_END, &end), kNoError);
  std::uint16_t n = 0;
  ASSERT_EQ(DosWrite(h, "!", 1, &n), kNoError);
  DosClose(h);
  EXPECT_EQ(dir.read("TARGET"), "precious!");
  // A dangling link: nothing to append to, nothing created through it.
  ASSERT_EQ(::symlink("MADE", "DANGLE.TMP"), 0);
  EXPECT_EQ(Open("DANGLE.TMP", kReport, kReportMode, &h), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(dir.exists("MADE"));
}

// The reason of a failure is the system's own text for its cause.
TEST_F(Files, FailuresKeepTheSystemsReason) {
  FileHandle h = 0;
  ASSERT_EQ(::mkdir("SUB", 0755), 0);
  EXPECT_EQ(Open("SUB", kReport, kReportMode, &h), ERROR_ACCESS_DENIED);
  EXPECT_STREQ(ErrorReason(ERROR_ACCESS_DENIED), "Is a directory");
  EXPECT_STREQ(ErrorName(ERROR_ACCESS_DENIED), "EISDIR");
  EXPECT_EQ(Open("NONE/X.TMP", FILE_OPEN, kReadMode, &h), ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(ErrorReason(ERROR_FILE_NOT_FOUND), "No such file or directory");
  EXPECT_STREQ(ErrorReason(ERROR_DISK_FULL), "No space left on device") << "a code of no known cause";
  FileHandle a = 0;
  ASSERT_EQ(Open("LOCKED.TMP", kReport, kReportMode, &a), kNoError);
  EXPECT_EQ(Open("LOCKED.TMP", kReport, kReportMode, &h), ERROR_SHARING_VIOLATION);
  EXPECT_STREQ(ErrorReason(ERROR_SHARING_VIOLATION), "in use by another process");
  DosClose(a);
}

// A device is no file to write a report to; written to all the same, a
// full one says so.
TEST_F(Files, AFullDeviceReportsDiskFull) {
  FileHandle h = 0;
  EXPECT_EQ(Open("/dev/full", FILE_OPEN, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, &h),
            ERROR_ACCESS_DENIED);
  EXPECT_STREQ(ErrorReason(ERROR_ACCESS_DENIED), "not a regular file, not written");
  int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  h = static_cast<FileHandle>(fd);
  std::uint16_t n = 7;
  EXPECT_EQ(DosWrite(h, "abc", 3, &n), ERROR_DISK_FULL);
  EXPECT_EQ(n, 0);
  DosClose(h);
}

TEST_F(Files, BadArgumentsAreRefused) {
  FileHandle h = 0;
  EXPECT_EQ(Open("X.TMP", 0x00, kWriteMode, &h), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Open("X.TMP", kReplace, 0x13, &h), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Open("q:X.TMP", kReplace, kWriteMode, &h), ERROR_INVALID_DRIVE);
  EXPECT_FALSE(dir.exists("X.TMP"));
  std::uint64_t pos = 0;
  EXPECT_EQ(DosChgFilePtr(h, 0, 3, &pos), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosClose(0xFFF0), ERROR_INVALID_HANDLE);
}

// A file the user names is that file, though its name looks like one on a
// drive; an absolute name stays as it is, one too long for the room is
// refused.
TEST_F(Files, APathTheUserGivesNamesItsFileNotADrive) {
  char name[kPathNameSize];
  ASSERT_TRUE(PathName("q:REC.JSONL", name, sizeof name));
  EXPECT_STREQ(name, "./q:REC.JSONL");
  FileHandle h = 0;
  ASSERT_EQ(Open(name, kReport, kReportMode, &h), kNoError);
  DosClose(h);
  EXPECT_TRUE(dir.exists("q:REC.JSONL"));
  ASSERT_TRUE(PathName("/tmp/REC.JSONL", name, sizeof name));
  EXPECT_STREQ(name, "/tmp/REC.JSONL");
  char small[8];
  EXPECT_FALSE(PathName("ABCDEF", small, sizeof small)) << "./ABCDEF and its end are 9 bytes";
  EXPECT_TRUE(PathName("ABCDE", small, sizeof small));
}

TEST(Console, CodePageGlyphsBecomeUtf8AndTheRestPassesUnchanged) {
  const struct {
    unsigned char byte;
    const char* utf8;
  } glyphs[] = {
      {0xC9, "\u2554"}, {0xBB, "\u2557"}, {0xC8, "\u255A"}, {0xBC, "\u255D"}, {0xCD, "\u2550"},
      {0xCB, "\u2566"}, {0xCA, "\u2569"}, {0xCC, "\u2560"}, {0xB9, "\u2563"}, {0xCE, "\u256C"},
      {0xB3, "\u2502"}, {0xC4, "\u2500"}, {0xE1, "\u00DF"}, {0xFF, "\u00A0"}, {0x80, "\u00C7"},
  };
  for (const auto& g : glyphs) {
    char out[3];
    std::size_t n = ConsoleConvert(&g.byte, 1, out);
    EXPECT_EQ(std::string(out, n), g.utf8) << std::hex << int(g.byte);
  }
  std::string ascii;
  for (int b = 0; b < 0x80; ++b) ascii.push_back(static_cast<char>(b));
  std::vector<char> out(ConsoleMaxOut(ascii.size()));
  std::size_t n =
      ConsoleConvert(reinterpret_cast<const unsigned char*>(ascii.data()), ascii.size(), out.data());
  EXPECT_EQ(std::string(out.data(), n), ascii);
  // Every byte from 0x80 up has a glyph of its own (the table was built).
  for (int b = 0x80; b < 0x100; ++b) {
    unsigned char in = static_cast<unsigned char>(b);
    char glyph[3];
    EXPECT_GE(ConsoleConvert(&in, 1, glyph), 2u) << std::hex << b;
  }
}

// The code page both ways over every byte: ASCII passes as itself, every
// byte above has a glyph of its own and a typed glyph goes back to its
// byte; a run of bytes converts as the bytes one by one.
TEST(CodePage437, EveryByteAndItsGlyphBothWays) {
  const struct {
    unsigned char byte;
    char32_t character;
    const char* utf8;
  } known[] = {
      {0xC9, U'\u2554', "\u2554"}, {0xCD, U'\u2550', "\u2550"},
      {0xB3, U'\u2502', "\u2502"}, {0x80, U'\u00C7', "\u00C7"},
      {0xE1, U'\u00DF', "\u00DF"}, {0xFE, U'\u25A0', "\u25A0"},
      {0x1B, U'\x1B', "\x1B"},     {'A', U'A', "A"},
  };
  for (const auto& k : known) {
    EXPECT_EQ(Cp437Character(k.byte), k.character) << std::hex << int(k.byte);
    char out[Cp437Utf8Max(1)];
    EXPECT_EQ(std::string(out, Cp437ToUtf8(&k.byte, 1, out)), k.utf8) << std::hex << int(k.byte);
  }
  std::string all, one_by_one;
  for (int b = 0; b < 0x100; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const char32_t c = Cp437Character(byte);
    if (b < 0x80) {
      EXPECT_EQ(c, char32_t(b));
      EXPECT_EQ(Cp437Byte(c), 0) << "ASCII is typed as itself";
    } else {
      EXPECT_GE(c, char32_t{0xA0}) << "a glyph, not a control: " << std::hex << b;
      EXPECT_EQ(Cp437Byte(c), b) << std::hex << b;
    }
    all.push_back(static_cast<char>(byte));
    char out[Cp437Utf8Max(1)];
    one_by_one.append(out, Cp437ToUtf8(&byte, 1, out));
  }
  std::string converted(Cp437Utf8Max(all.size()), '\0');
  converted.resize(
      Cp437ToUtf8(reinterpret_cast<const unsigned char*>(all.data()), all.size(), converted.data()));
  EXPECT_EQ(converted, one_by_one);
}

TEST(Console, OnePieceIsOneWrite) {
  // A sequenced-packet socket keeps each write a record of its own.
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
  int saved = ::dup(STDOUT_FILENO);
  ASSERT_GE(::dup2(sv[0], STDOUT_FILENO), 0);
  std::string piece;
  for (int i = 0; i < 2831; ++i) piece.push_back(i % 7 ? static_cast<char>(0xCE) : 'x');
  std::uint16_t actual = 0;
  std::uint16_t rc = ConsoleWrite(reinterpret_cast<const unsigned char*>(piece.data()),
                                  static_cast<std::uint16_t>(piece.size()), &actual);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(sv[0]);
  EXPECT_EQ(rc, kNoError);
  EXPECT_EQ(actual, piece.size());
  std::vector<char> record(65536);
  ssize_t first = ::recv(sv[1], record.data(), record.size(), 0);
  ssize_t second = ::recv(sv[1], record.data(), record.size(), 0);
  ::close(sv[1]);
  EXPECT_EQ(first, 2831 / 7 + 1 + (2831 - (2831 / 7 + 1)) * 3) << "the whole piece in one record";
  EXPECT_EQ(second, 0) << "and nothing after it";
}

}  // namespace

namespace {

// A clock of nanoseconds given by the test: every stamp is one reading of
// it, its milliseconds those of the same reading, truncated to 32 bits.
class SteppedClock : public os::PosixBackend {
 public:
  std::uint64_t now = 0;
  int readings = 0;
  std::uint64_t clockNanos() override {
    ++readings;
    return now;
  }
};

// A pipe is widened to 1 MiB; a file is left as it is.
TEST(Handles, APipeWrittenIntoIsWidenedAndAFileIsLeft) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int before = ::fcntl(fds[1], F_GETPIPE_SZ);
  os::WidenPipe(static_cast<os::FileHandle>(fds[1]));
  EXPECT_EQ(::fcntl(fds[1], F_GETPIPE_SZ), 1 << 20) << "was " << before;
  ::close(fds[0]);
  ::close(fds[1]);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  os::WidenPipe(static_cast<os::FileHandle>(::fileno(file)));
  EXPECT_EQ(::fcntl(::fileno(file), F_GETPIPE_SZ), -1);  // still no pipe
  std::fclose(file);
}

TEST(Clock, TheMillisecondsOfAStampComeFromItsNanoseconds) {
  const std::uint64_t cases[] = {0, 999999, 1000000, 1234567891, (0x100000000ull + 5) * 1000000ull + 42};
  for (std::uint64_t ns : cases) {
    SteppedClock clock;
    clock.now = ns;
    std::uint64_t got = 0;
    EXPECT_EQ(clock.stamp(&got), static_cast<std::uint32_t>(ns / 1000000u)) << ns;
    EXPECT_EQ(got, ns);
    EXPECT_EQ(clock.readings, 1) << "one reading of the clock";
    EXPECT_EQ(clock.msecs(), static_cast<std::uint32_t>(ns / 1000000u));
  }
}

TEST_F(Files, WriteThroughAndTheCacheDroppedOnRequest) {
  FileHandle h = 0;
  ASSERT_EQ(Open("SYNC.TMP", kReplace, kWriteMode | OPEN_FLAGS_WRITE_THROUGH, &h, nullptr, 10), kNoError);
  EXPECT_NE(::fcntl(h, F_GETFL) & O_DSYNC, 0) << "each write reaches the device";
  std::uint16_t n = 0;
  ASSERT_EQ(DosWrite(h, "0123456789", 10, &n), kNoError);
  DosClose(h);
  ASSERT_EQ(Open("SYNC.TMP", FILE_OPEN, kReadMode, &h), kNoError);
  EXPECT_EQ(::fcntl(h, F_GETFL) & O_DSYNC, 0) << "only when asked";
  EXPECT_EQ(DosResetBuffer(h), kNoError);
  DosClose(h);
  EXPECT_EQ(DosResetBuffer(h), ERROR_INVALID_HANDLE) << "a closed handle";
}

// A file written again by name after it was made: the handle is checked
// to lead to the file made, and a FIFO put in its place cannot hold the
// open.
TEST_F(Files, AFileOpenedAgainIsCheckedToBeTheOneMade) {
  FileHandle h = 0;
  ASSERT_EQ(Open("SAME.TMP", kReplace, kWriteMode, &h, nullptr, 10), kNoError);
  DosClose(h);
  ASSERT_EQ(Open("SAME.TMP", FILE_OPEN, kReadMode, &h), kNoError);
  EXPECT_EQ(ScratchCheck("SAME.TMP", h), kNoError);
  DosClose(h);
  for (bool fifo : {false, true}) {
    ASSERT_EQ(Open("SAME.TMP", kReplace, kWriteMode, &h, nullptr, 10), kNoError);
    DosClose(h);
    ASSERT_EQ(::rename("SAME.TMP", "OLD.TMP"), 0);  // kept, so that its inode is not given again
    if (fifo) ASSERT_EQ(::mkfifo("SAME.TMP", 0600), 0);
    else dir.write("SAME.TMP", "another");
    ASSERT_EQ(Open("SAME.TMP", FILE_OPEN, kReadMode, &h), kNoError) << "not held by a FIFO";
    EXPECT_EQ(ScratchCheck("SAME.TMP", h), ERROR_ACCESS_DENIED) << fifo;
    EXPECT_STREQ(ErrorReason(ERROR_ACCESS_DENIED), "not the file this run wrote");
    DosClose(h);
    ASSERT_EQ(::unlink("SAME.TMP"), 0);
    ASSERT_EQ(::unlink("OLD.TMP"), 0);
  }
}

// A read that the system answers in part reads on; only the end of the
// file leaves the count short.
TEST_F(Files, AReadAnsweredInPartReadsOnToItsCount) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  std::thread writer([&] {
    EXPECT_EQ(::write(pipe_ends[1], "ab", 2), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::write(pipe_ends[1], "cd", 2), 2);
    ::close(pipe_ends[1]);
  });
  char buffer[8] = {};
  std::uint16_t n = 0;
  EXPECT_EQ(DosRead(static_cast<FileHandle>(pipe_ends[0]), buffer, 4, &n), kNoError);
  EXPECT_EQ(std::string(buffer, n), "abcd");
  EXPECT_EQ(DosRead(static_cast<FileHandle>(pipe_ends[0]), buffer, 4, &n), kNoError);
  EXPECT_EQ(n, 0) << "the end";
  writer.join();
  ::close(pipe_ends[0]);
}

// In a sticky world-writable directory (such as /tmp) another user's links
// and files are never written through, whatever fs.protected_* say: this
// process (root) runs, nobody plants.
class SharedDirectory : public Files {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to plant files as a second user";
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    ASSERT_EQ(::mkdir("keep", 0755), 0);
    dir.write("keep/ALL.LOG", "precious");
    if (!vtest::CanRunAsNobody()) GTEST_SKIP() << "setpriv cannot run a command as nobody here";
  }
  static void AsNobody(const std::string& command) { ASSERT_EQ(vtest::AsNobody(command), 0) << command; }
};

TEST_F(SharedDirectory, AnotherUsersLinksAndFilesAreNotWrittenThrough) {
  const std::string all = dir.path() + "/keep/ALL.LOG";
  struct Case {
    const char* what;
    std::string planted;  // a command run as nobody, or by this process when it starts with "!"
    const char* reason;   // nullptr: opened and written
  };
  const Case cases[] = {
      {"nobody's link", "ln -s " + all + " VORLA.LOG", "a link made by another user, not followed"},
      {"nobody's file", "printf x > VORLA.LOG", "a file of another user, not written"},
      {"nobody's FIFO", "mkfifo VORLA.LOG", "not a regular file, not written"},
      {"a second name of our file", "!ln " + all + " VORLA.LOG", "a file of another user, not written"},
      {"our own link", "!ln -s " + all + " VORLA.LOG", nullptr},
      {"nothing", "", nullptr},
  };
  // Named here (the report) or by a path (the record).
  const std::string paths[] = {"VORLA.LOG", dir.path() + "/VORLA.LOG"};
  for (const Case& c : cases)
    for (const std::string& path : paths) {
      SCOPED_TRACE(std::string(c.what) + " as " + path);
      ::unlink("VORLA.LOG");
      if (c.planted[0] == '!') ASSERT_EQ(std::system(c.planted.c_str() + 1), 0);
      else if (!c.planted.empty()) AsNobody(c.planted);
      FileHandle h = 0;
      std::uint16_t rc = Open(path.c_str(), kReport, kReportMode, &h);
      if (c.reason) {
        EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
        EXPECT_STREQ(ErrorReason(rc), c.reason);
      } else {
        ASSERT_EQ(rc, kNoError);
        std::uint64_t end = 0;
        std::uint16_t n = 0;
        ASSERT_EQ(DosChgFilePtr(h, 0, FILE_END, &end), kNoError);
        EXPECT_EQ(DosWrite(h, "!", 1, &n), kNoError);
        DosClose(h);
      }
      EXPECT_EQ(dir.read("keep/ALL.LOG"), c.reason || c.planted.empty() ? "precious" : "precious!");
      dir.write("keep/ALL.LOG", "precious");
    }
}

// A test file is always new: another user's file or link in its place is
// removed, never opened; one that cannot be removed fails the open, and
// nothing is written to it.
TEST_F(SharedDirectory, AnEarlierTestFileIsRemovedNeverWritten) {
  const std::string all = dir.path() + "/keep/ALL.LOG";
  for (const std::string& planted : {std::string("printf x > A.TMP"), "ln -s " + all + " A.TMP"}) {
    AsNobody(planted);
    FileHandle h = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(Open("A.TMP", kReplace, kWriteMode, &h, &action, 10), kNoError) << planted;
    EXPECT_EQ(action, FILE_TRUNCATED);
    struct stat st {};
    ASSERT_EQ(::fstat(h, &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "a new file of this process";
    DosClose(h);
    EXPECT_EQ(DosDelete("A.TMP", 0), kNoError);
  }
  EXPECT_EQ(dir.read("keep/ALL.LOG"), "precious");

  // This process's file, replaced by a run of nobody: the sticky bit keeps
  // nobody from removing it.
  dir.write("B.TMP", "ours");
  int said[2];
  ASSERT_EQ(::pipe(said), 0);
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0)
      ::_exit(2);
    FileHandle h = 0;
    std::uint16_t action = 0;
    std::uint16_t rc = DosOpen("B.TMP", &h, &action, 10, 0, kReplace, kWriteMode, 0);
    std::string text = std::to_string(rc) + " " + ErrorReason(rc);
    ::_exit(::write(said[1], text.data(), text.size()) > 0 ? 0 : 3);
  }
  ::close(said[1]);
  char text[200] = {};
  ssize_t got = ::read(said[0], text, sizeof text - 1);
  ::close(said[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(text), std::to_string(ERROR_ACCESS_DENIED) +
                                   " an earlier file cannot be removed: Operation not permitted");
  EXPECT_EQ(dir.read("B.TMP"), "ours");
}

}  // namespace
