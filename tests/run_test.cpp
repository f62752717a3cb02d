// Whole runs in-process through the test backend: the report a run leaves,
// the final screen state and the result code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <string>

#include "build_info.h"
#include "control/sequence.h"
#include "os/errors.h"
#include "report/line_end.h"
#include "report/report.h"
#include "report/texts.h"
#include "tests/support/console_words.h"
#include "tests/support/fault_backend.h"
#include "tests/support/test_backend.h"
#include "tests/support/whole_run.h"

namespace {

const std::string kBanner = "UVO Disk Subsystem Performance Test\r\n" VORLA_NOTICE "\r\n" VORLA_ADDRESS
                            "\r\n"
                            "\r\n";
const std::string kSeparator = std::string(80, '-') + "\r\n";

// Rows 3 to 10 of a run on 5 March 1991 at 9:04:07 under OS/2 1.30 whose
// user took drive C and left the form at once.
std::string Description() {
  return "Date: 3/5/91   Time: 9:04:07   Operating System: OS/2 1.30\r\n"
         "Test System: " +
         std::string(38, ' ') +
         "   Drive: C\r\n"
         "Drive Type: " +
         std::string(39, ' ') +
         "\r\n"
         "Controller Type: " +
         std::string(34, ' ') +
         "\r\n"
         "Test Conducted by: " +
         std::string(37, ' ') +
         "\r\n"
         "Remarks: " +
         std::string(42, ' ') + "\r\n" + std::string(51, ' ') + "\r\n" + std::string(51, ' ') + "\r\n";
}

// Rows 12 to 15: the two tables, every time 0 (the backend's worker clock
// stands still).
std::string Tables() {
  const std::string rows[] = {"1         3,000    ", "10        2,000    ", "100       1,000    ",
                              "1,000     300      ", "10,000    100      "};
  std::string t = "\r\n      Write Test\r\nRec Size  Records  msec\r\n";
  for (const std::string& r : rows) t += r + "     0\r\n";
  t += "\r\n       Read Test\r\nRec Size  Records  msec\r\n";
  for (const std::string& r : rows) t += r + "     0\r\n";
  return t;
}

// The report of one run whose processor loop took 2,500 ms and its disk
// tests 60,000 ms.
std::string OneReport() {
  return kBanner + Description() + "CPU Performance (relative to 8 MHz 80286): 4.00\r\n" + Tables() +
         "\r\nDisk Subsystem Performance (relative to type 1): 2.210\r\n";
}

using vtest::kScreenEnd;
using vtest::Row25;

// Enter accepts drive C, Esc ends the form.
void Script(vtest::TestBackend& backend) { vtest::ScriptRun(backend); }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Run, FirstAndSecondRunAppendOneReportEach) {
  vtest::TempDir dir;
  {
    vtest::TestBackend backend;
    Script(backend);
    EXPECT_EQ(control::RunBenchmark(), 0);
    EXPECT_TRUE(EndsWith(backend.screen(), kScreenEnd)) << "cursor on row 24, colours reset";
  }
  EXPECT_EQ(dir.read("VORLA.LOG"), OneReport());
  {
    vtest::TestBackend backend;
    Script(backend);
    EXPECT_EQ(control::RunBenchmark(), 0);
  }
  EXPECT_EQ(dir.read("VORLA.LOG"), OneReport() + kSeparator + OneReport());
}

TEST(Run, AReportLockedByAnotherRunStopsTheRunBeforeAnythingIsDrawn) {
  vtest::TempDir dir;
  int fd = ::open("VORLA.LOG", O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "x", 1), 1);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  vtest::TestBackend backend;
  Script(backend);
  EXPECT_EQ(control::RunBenchmark(), 1);
  ::close(fd);
  EXPECT_EQ(dir.read("VORLA.LOG"), "x") << "a report in use is left alone";
  EXPECT_EQ(backend.screen(), "") << "nothing drawn";
}

// A report that cannot be opened: said on row 25 once the screen is drawn,
// the run goes on unrecorded and ends with 1.
TEST(Run, AReportThatCannotBeOpenedIsSaidOnRow25AndTheRunGoesOn) {
  const struct {
    int injected;  // 0: a directory named VORLA.LOG
    const char* reason;
  } cases[] = {{0, "Is a directory"}, {EACCES, "Permission denied"}, {EROFS, "Read-only file system"}};
  for (const auto& c : cases) {
    vtest::TempDir dir;
    if (c.injected == 0) {
      ASSERT_EQ(::mkdir("VORLA.LOG", 0755), 0);
    }
    vtest::FaultBackend backend;
    if (c.injected != 0) backend.fail({vtest::Call::kOpen, "VORLA.LOG", 1, c.injected});
    Script(backend.test());
    EXPECT_EQ(control::RunBenchmark(), 1) << c.reason;
    std::string screen = backend.test().screen();
    std::size_t drawn = screen.find("\x1b[21;13H");  // the description box's shadow, its last line
    std::size_t said =
        screen.find(Row25(std::string("VORLA.LOG: ") + c.reason + ": this run will not be recorded"));
    EXPECT_NE(said, std::string::npos) << screen;
    EXPECT_LT(drawn, said) << "said once the screen is drawn";
    EXPECT_LT(said, screen.find("\x1b[11;56H")) << "before the user types anything";
    EXPECT_TRUE(EndsWith(screen, kScreenEnd)) << "the run goes on to its end";
  }
}

TEST(Run, AReportThatIsASymbolicLinkIsAppendedThroughIt) {
  vtest::TempDir dir;
  ASSERT_EQ(::mkdir("elsewhere", 0755), 0);
  dir.write("elsewhere/ALL.LOG", OneReport());
  ASSERT_EQ(::symlink("elsewhere/ALL.LOG", "VORLA.LOG"), 0);
  vtest::TestBackend backend;
  Script(backend);
  EXPECT_EQ(control::RunBenchmark(), 0);
  EXPECT_EQ(dir.read("elsewhere/ALL.LOG"), OneReport() + kSeparator + OneReport());
  struct stat st {};
  ASSERT_EQ(::lstat("VORLA.LOG", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
}

// A report file of 4 GiB (sparse, ending in a line not ended): its line is
// ended, the separator written after it, and the report's offset is right
// past the 32 bits.
TEST(Run, AReportOf4GiBGetsItsSeparatorAndItsOffset) {
  vtest::TempDir dir;
  const std::uint64_t kSize = 1ull << 32;
  int fd = ::open("VORLA.LOG", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  if (::ftruncate(fd, static_cast<off_t>(kSize)) != 0) {
    ::close(fd);
    GTEST_SKIP() << "no file of 4 GiB here: " << std::strerror(errno);
  }
  ::close(fd);
  {
    vtest::SystemServices services;
    report::ResetReport();
    report::OpenReport();
    report::CloseReport();
  }
  EXPECT_FALSE(report::ReportFailed());
  EXPECT_EQ(report::LOGSIZ, kSize + 2);
  EXPECT_EQ(report::ReportOffset(), static_cast<long long>(kSize + 2 + kSeparator.size()));
  fd = ::open("VORLA.LOG", O_RDONLY);
  ASSERT_GE(fd, 0);
  char tail[200] = {};
  ssize_t n = ::pread(fd, tail, sizeof tail, static_cast<off_t>(kSize));
  ::close(fd);
  ::unlink("VORLA.LOG");
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(tail, 2 + kSeparator.size()), "\r\n" + kSeparator);
}

TEST(Run, AReportEndingWithoutCrLfGetsOneBeforeTheSeparator) {
  for (const std::string& earlier : {std::string("Time: 17:05:20"), std::string("x\r"), std::string("\n")}) {
    vtest::TempDir dir;
    dir.write("VORLA.LOG", earlier);
    vtest::TestBackend backend;
    Script(backend);
    EXPECT_EQ(control::RunBenchmark(), 0);
    EXPECT_EQ(dir.read("VORLA.LOG"), earlier + "\r\n" + kSeparator + OneReport());
  }
}

// The repair of a last line left without its end, for the report's CR LF
// and the record's LF: an empty file or one that ends with the line end is
// left as it is, any other gets the end once, and what follows is written
// after it.
TEST(LastLine, EndedWithTheLineEndItLacks) {
  const struct {
    std::string before, crlf, lf;
  } cases[] = {
      {"", "", ""},
      {"a\r\n", "a\r\n", "a\r\n"},
      {"a\n", "a\n\r\n", "a\n"},
      {"a", "a\r\n", "a\n"},  // shorter than CR LF
      {"a\r", "a\r\r\n", "a\r\n"},
      {"Time: 17:05:20", "Time: 17:05:20\r\n", "Time: 17:05:20\n"},
  };
  for (const auto& c : cases) {
    for (const auto& [end, after] :
         {std::pair{report::MSG02A, c.crlf}, std::pair{console::MakeText("\n"), c.lf}}) {
      vtest::TempDir dir;
      dir.write("F.LOG", c.before);
      vtest::TestBackend backend;
      os::FileHandle h = 0;
      std::uint16_t action = 0;
      ASSERT_EQ(os::DosOpen("F.LOG", &h, &action, 0, 0, report::kAppendFlags, report::kAppendMode, 0),
                os::kNoError);
      std::uint64_t size = 12345;
      EXPECT_EQ(report::EndLastLine(h, end, &size), os::kNoError) << c.before;
      EXPECT_EQ(size, after.size()) << c.before;
      std::uint16_t n = 0;
      ASSERT_EQ(os::DosWrite(h, "Z", 1, &n), os::kNoError);
      os::DosClose(h);
      EXPECT_EQ(dir.read("F.LOG"), after + "Z") << c.before << " with " << end.count << " bytes of line end";
    }
  }
}

TEST(Run, ACutShortReportEndsWithALineThatSaysWhy) {
  vtest::TempDir dir;
  vtest::TestBackend backend;
  report::ResetReport();
  report::OpenReport();
  report::LOGIT(report::MSG22A);
  report::CutReportShort("interrupted (SIGINT)");
  report::LOGIT(report::MSG23A);  // nothing after the end
  EXPECT_EQ(dir.read("VORLA.LOG"), kBanner + "Date: \r\nRun cut short: interrupted (SIGINT)\r\n");
}

// Each report operation failed in turn (every write, the seek for the
// size, the close), with the system's reasons: the run goes on, says
// which operation failed and why, ends with 1, and the earlier report is
// kept byte for byte. The look at the last line is failed with every
// other call of a run in fault_sweep_test.
TEST(Run, EveryFailingReportOperationIsSaid) {
  using vtest::Call;
  const std::string earlier = OneReport();
  // Count the report writes of a good run.
  int writes = 0;
  {
    vtest::TempDir dir;
    dir.write("VORLA.LOG", earlier);
    vtest::FaultBackend backend;
    Script(backend.test());
    ASSERT_EQ(control::RunBenchmark(), 0);
    writes = backend.count(Call::kWrite, "VORLA.LOG");
  }
  ASSERT_GT(writes, 2);
  struct Case {
    Call op;
    int nth, error;
    std::string said;
  };
  std::vector<Case> cases = {
      {Call::kSeek, 1, EIO, "VORLA.LOG: seek failed: Input/output error"},
      {Call::kClose, 1, EIO, "VORLA.LOG: close failed: Input/output error"},
      {Call::kClose, 1, EDQUOT, "VORLA.LOG: close failed: Disk quota exceeded"},
  };
  for (int n = 1; n <= writes; ++n)
    cases.push_back({Call::kWrite, n, n % 2 ? ENOSPC : EIO,
                     std::string("VORLA.LOG: write failed: ") +
                         (n % 2 ? "No space left on device" : "Input/output error")});
  for (const Case& c : cases) {
    vtest::TempDir dir;
    dir.write("VORLA.LOG", earlier);
    vtest::FaultBackend backend;
    backend.fail({c.op, "VORLA.LOG", c.nth, c.error});
    Script(backend.test());
    EXPECT_EQ(control::RunBenchmark(), 1) << c.said << " " << c.nth;
    std::string screen = backend.test().screen();
    EXPECT_NE(screen.find(Row25(c.said)), std::string::npos) << c.said << " " << c.nth;
    if (c.op == Call::kWrite) {
      EXPECT_EQ(backend.count(Call::kWrite, "VORLA.LOG"), c.nth) << "nothing is written after the failure";
    }
    EXPECT_EQ(dir.read("VORLA.LOG").substr(0, earlier.size()), earlier) << "the earlier report is kept";
    EXPECT_TRUE(EndsWith(screen, kScreenEnd));
  }
}

}  // namespace
