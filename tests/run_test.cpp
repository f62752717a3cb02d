// Whole runs in-process through the test backend: the report a run leaves,
// the final screen state and the result code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <string>

#include "build_info.h"
#include "control/sequence.h"
#include "os/errors.h"
#include "report/line_end.h"
#include "report/report.h"
#include "report/texts.h"
#include "tests/support/test_backend.h"

namespace {

const std::string kBanner = "UVO Disk Subsystem Performance Test\r\n" VORLA_NOTICE "\r\n" VORLA_ADDRESS
                            "\r\n"
                            "\r\n";
const std::string kSeparator = std::string(80, '-') + "\r\n";

// Rows 3 to 10 of a run on 5 March 1991 at 9:04:07 under OS/2 1.30 whose
// user took drive C and left the form at once.
std::string Description() {
  return "Date: 3/5/91   Time: 9:04:07   Operating System: OS/2 1.30\r\n"
         "Test System: " + std::string(38, ' ') + "   Drive: C\r\n"
         "Drive Type: " + std::string(39, ' ') + "\r\n"
         "Controller Type: " + std::string(34, ' ') + "\r\n"
         "Test Conducted by: " + std::string(37, ' ') + "\r\n"
         "Remarks: " + std::string(42, ' ') + "\r\n" +
         std::string(51, ' ') + "\r\n" + std::string(51, ' ') + "\r\n";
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

constexpr os::USHORT kEnter = 0x1C0D, kEsc = 0x011B;

// Enter accepts drive C, Esc ends the form.
void Script(vtest::TestBackend& backend) {
  backend.scriptMainClock({1000, 3500, 10000, 70000});
  backend.scriptKeys({kEnter, kEsc});
}

const std::string kEnd = "\x1b[24;01H\x1b[0m\x1b[25;01H";

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Run, FirstAndSecondRunAppendOneReportEach) {
  vtest::TempDir dir;
  {
    vtest::TestBackend backend;
    Script(backend);
    EXPECT_EQ(control::RunBenchmark(), 0);
    EXPECT_TRUE(EndsWith(backend.screen(), kEnd)) << "cursor on row 24, colours reset";
  }
  EXPECT_EQ(dir.read("VORLA.LOG"), OneReport());
  {
    vtest::TestBackend backend;
    Script(backend);
    EXPECT_EQ(control::RunBenchmark(), 0);
  }
  EXPECT_EQ(dir.read("VORLA.LOG"), OneReport() + kSeparator + OneReport());
}

// Row 25 as the run writes a message there.
std::string Row25(const std::string& text) {
  return "\x1b" "7\x1b[25;01H\x1b[0m" + (text + std::string(79, ' ')).substr(0, 79) + "\x1b" "8";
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
class FailingOpen : public vtest::TestBackend {
 public:
  int error = 0;
  os::USHORT DosOpen(const char* name, os::HFILE* h, os::USHORT* action, os::ULONG size, os::USHORT attr,
                     os::USHORT flags, os::USHORT mode) override {
    if (error != 0 && std::string(name) == "VORLA.LOG") return os::ErrorFromErrno(error);
    return vtest::TestBackend::DosOpen(name, h, action, size, attr, flags, mode);
  }
};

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
    FailingOpen backend;
    backend.error = c.injected;
    Script(backend);
    EXPECT_EQ(control::RunBenchmark(), 1) << c.reason;
    std::string screen = backend.screen();
    std::size_t drawn = screen.find("\x1b[21;13H");  // the description box's shadow, its last line
    std::size_t said = screen.find(Row25(std::string("VORLA.LOG: ") + c.reason + ": this run will not be recorded"));
    EXPECT_NE(said, std::string::npos) << screen;
    EXPECT_LT(drawn, said) << "said once the screen is drawn";
    EXPECT_LT(said, screen.find("\x1b[11;56H")) << "before the user types anything";
    EXPECT_TRUE(EndsWith(screen, kEnd)) << "the run goes on to its end";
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
    for (const auto& [end, after] : {std::pair{report::MSG02A, c.crlf}, std::pair{console::MakeText("\n"), c.lf}}) {
      vtest::TempDir dir;
      dir.write("F.LOG", c.before);
      vtest::TestBackend backend;
      os::HFILE h = 0;
      os::USHORT action = 0;
      ASSERT_EQ(os::DosOpen("F.LOG", &h, &action, 0, 0, report::kAppendFlags, report::kAppendMode, 0), os::NO_ERROR);
      os::ULONG size = 12345;
      EXPECT_EQ(report::EndLastLine(h, end, &size), os::NO_ERROR) << c.before;
      EXPECT_EQ(size, after.size()) << c.before;
      os::USHORT n = 0;
      ASSERT_EQ(os::DosWrite(h, "Z", 1, &n), os::NO_ERROR);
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

// Each report operation failed in turn (every write, the seek, the look at
// the last line, the close), with the system's reasons: the run goes on,
// says which operation failed and why, ends with 1, and the earlier report
// is kept byte for byte.
class FailingReport : public vtest::TestBackend {
 public:
  enum Op { kWrite, kSeek, kRead, kClose };
  Op op = kWrite;
  int fail_at = 0, error = ENOSPC;
  int calls[4] = {};
  bool Fails(os::HFILE h, Op o) { return h == report::LOGNUM && h != 0 && ++calls[o] == fail_at && op == o; }
  os::USHORT DosWrite(os::HFILE h, const void* b, os::USHORT n, os::USHORT* a) override {
    if (h != os::kStdout && Fails(h, kWrite)) {
      *a = 0;
      return os::ErrorFromErrno(error);
    }
    return vtest::TestBackend::DosWrite(h, b, n, a);
  }
  os::USHORT DosChgFilePtr(os::HFILE h, os::LONG d, os::USHORT m, os::ULONG* p) override {
    if (Fails(h, kSeek)) return os::ErrorFromErrno(error);
    return vtest::TestBackend::DosChgFilePtr(h, d, m, p);
  }
  os::USHORT DosRead(os::HFILE h, void* b, os::USHORT n, os::USHORT* a) override {
    if (Fails(h, kRead)) return os::ErrorFromErrno(error);
    return vtest::TestBackend::DosRead(h, b, n, a);
  }
  os::USHORT DosClose(os::HFILE h) override {
    if (Fails(h, kClose)) {
      vtest::TestBackend::DosClose(h);
      return os::ErrorFromErrno(error);
    }
    return vtest::TestBackend::DosClose(h);
  }
};

TEST(Run, EveryFailingReportOperationIsSaid) {
  const std::string earlier = OneReport();
  // Count the report writes of a good run.
  int writes = 0;
  {
    vtest::TempDir dir;
    dir.write("VORLA.LOG", earlier);
    FailingReport backend;
    Script(backend);
    ASSERT_EQ(control::RunBenchmark(), 0);
    writes = backend.calls[FailingReport::kWrite];
  }
  ASSERT_GT(writes, 2);
  struct Case {
    FailingReport::Op op;
    int nth, error;
    std::string said;
  };
  std::vector<Case> cases = {
      {FailingReport::kSeek, 1, EIO, "VORLA.LOG: seek failed: Input/output error"},
      {FailingReport::kClose, 1, EIO, "VORLA.LOG: close failed: Input/output error"},
      {FailingReport::kClose, 1, EDQUOT, "VORLA.LOG: close failed: Disk quota exceeded"},
  };
  for (int n = 1; n <= writes; ++n)
    cases.push_back({FailingReport::kWrite, n, n % 2 ? ENOSPC : EIO,
                     std::string("VORLA.LOG: write failed: ") + (n % 2 ? "No space left on device" : "Input/output error")});
  for (const Case& c : cases) {
    vtest::TempDir dir;
    dir.write("VORLA.LOG", earlier);
    FailingReport backend;
    backend.op = c.op;
    backend.fail_at = c.nth;
    backend.error = c.error;
    Script(backend);
    EXPECT_EQ(control::RunBenchmark(), 1) << c.said << " " << c.nth;
    EXPECT_NE(backend.screen().find(Row25(c.said)), std::string::npos) << c.said << " " << c.nth;
    if (c.op == FailingReport::kWrite) {
      EXPECT_EQ(backend.calls[FailingReport::kWrite], c.nth) << "nothing is written after the failure";
    }
    EXPECT_EQ(dir.read("VORLA.LOG").substr(0, earlier.size()), earlier) << "the earlier report is kept";
    EXPECT_TRUE(EndsWith(backend.screen(), kEnd));
  }
}

}  // namespace
