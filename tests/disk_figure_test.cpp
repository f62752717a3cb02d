// The disk subsystem figure for a table of CPU loop times t and disk times
// D: what the screen shows and what the report gets, and its place when a
// disk test failed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "control/cpu.h"
#include "control/data.h"
#include "control/diskfig.h"
#include "control/phases.h"
#include "disktest/disktest.h"
#include "disktest/status.h"
#include "report/report.h"
#include "tests/support/test_backend.h"

namespace {

const std::string kLine = "\r\nDisk Subsystem Performance (relative to type 1): ";

// Blue on white; the integer part over a width-2 field at row 19, column
// 60; the point; a "0" for each leading zero of the thousandths; the rest
// over a width-3 field.
std::string Screen(const std::string& figure) {
  std::size_t dot = figure.find('.');
  std::string frac = figure.substr(dot + 1);
  std::size_t zeros = 0;
  while (zeros < 2 && frac[zeros] == '0') ++zeros;
  return "\x1b[0;34;47m\x1b[19;60H  \b\b" + figure.substr(0, dot) + "." + std::string(zeros, '0') +
         "   \b\b\b" + frac.substr(zeros);
}

// DiskFigure with the four stamps around t and D, on a fresh report. Returns
// what the report got after the banner.
std::string Figure(vtest::TestBackend& backend, const vtest::TempDir& dir, std::uint32_t t, std::uint32_t d) {
  control::ResetData();
  report::ResetReport();
  report::OpenReport();
  std::uint64_t banner = 0;
  os::DosChgFilePtr(report::LOGNUM, 0, os::FILE_END, &banner);
  // Stamps near the wrap of the clock: only the differences count.
  control::TIME0 = 0xFFFFF000u;
  control::TIME1 = control::TIME0 + t;
  disktest::TIME2 = 0xFFFF0000u;
  disktest::TIME3 = disktest::TIME2 + d;
  backend.clearScreen();
  control::DiskFigure();
  report::CloseReport();
  return dir.read("VORLA.LOG").substr(banner);
}

TEST(DiskFigure, ShowsAndReportsTheSameText) {
  const struct {
    std::uint32_t t, d;
    const char* figure;
  } cases[] = {
      {2500, 60000, "2.210"},   {10000, 143619, "1.000"},
      {0, 118978, "1.000"},     {0, 118973, "1.000"},  // u = 11,897 and 11,898 give the same
      {0, 118983, "1.000"},     {0, 59489, "2.000"},
      {0, 1000, "18.978"},                                 // integer part 118: its last two digits
      {0, 1130, "5.290"},                                  // integer part 105: "5", no leading zero
      {0, 6605, "18.000"},                                 // thousandths 999.7 round to 1,000 and carry
      {0, 6604, "18.027"},      {0, 6595, "18.027"},       // u rounds half up: 659.5 is 660
      {0, 6615, "17.973"},      {0, 23755, "5.008"},       // two leading zeros in the thousandths
      {0, 1, "49.673"},                                    // u = 0: the all-ones quotient
      {0, 4, "49.673"},         {0, 5, "97.770"},          // u = 1
      {0, 655360, "49.673"},                               // u = 65,536: only its low 16 bits divide
      {0, 655365, "97.770"},    {17430, 100000, "2.086"},  // the largest t whose share fits 32 bits
      {17431, 100000, "1.190"},                            // the share wraps
      {68036, 60000, "2.210"},                             // only the low 16 bits of t count
      {2500, 6160, "49.673"},                              // share equal to the disk time: u = 0
      {2500, 6000, "0.303"},                               // share larger: the time wraps
  };
  for (const auto& c : cases) {
    vtest::TempDir dir;
    vtest::TestBackend backend;
    disktest::ResetTests();
    std::string log = Figure(backend, dir, c.t, c.d);
    EXPECT_EQ(backend.screen(), Screen(c.figure)) << "t = " << c.t << ", D = " << c.d;
    EXPECT_EQ(log, kLine + c.figure + "\r\n") << "t = " << c.t << ", D = " << c.d;
  }
}

// The exact figure beside the shown one, for the worked examples: the
// processor loop and the disk tests timed by a scripted clock, the tests
// run for real.
TEST(DiskFigure, TheExactFigureStandsBesideTheShownOne) {
  const struct {
    std::uint32_t t, d;
    const char* shown;
    std::optional<double> exact;
  } cases[] = {
      {2500, 60000, "2.210", 2.209845},  // 118,977.7 / (60,000 - 2.46406 x 2,500)
      {10000, 143619, "1.000", 0.999994},
      {0, 59489, "2.000", 1.999995},
      {2500, 6000, "0.303", std::nullopt},  // the share exceeds the disk time: not rated exactly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("t = " + std::to_string(c.t) + ", D = " + std::to_string(c.d));
    vtest::TempDir dir;
    vtest::TestBackend backend;
    backend.scriptMainClock({1000, 1000 + c.t, 20000, 20000 + c.d});
    unsigned char fs[18];  // drive C is this directory once the run header has asked for it
    ASSERT_EQ(os::DosQFSInfo(3, 1, fs, sizeof fs), os::kNoError);
    control::ResetData();
    disktest::ResetTests();
    report::ResetReport();
    report::OpenReport();
    os::DosGetInfoSeg(&control::GDTSEG, &control::LDTSEG);
    control::info_segment = os::InfoSegmentOf(control::GDTSEG);
    control::TimeCpu();
    disktest::RunDiskTests(control::info_segment);
    control::DiskFigure();
    report::CloseReport();
    ASSERT_FALSE(disktest::AnyTestError()) << dir.read("VORLA.LOG");
    EXPECT_STREQ(control::disk_shown.text, c.shown);
    EXPECT_NE(dir.read("VORLA.LOG").find(kLine + c.shown + "\r\n"), std::string::npos);
    std::optional<double> exact = control::ExactDiskFigure();
    ASSERT_EQ(exact.has_value(), c.exact.has_value());
    if (exact) {
      EXPECT_NEAR(*exact, *c.exact, 1e-6);
    }
  }
}

TEST(DiskFigure, NotRatedWhenADiskTestFailed) {
  vtest::TempDir dir;
  vtest::TestBackend backend;
  disktest::ResetTests();
  disktest::failed_tests.store(0x08);  // test 3
  std::string log = Figure(backend, dir, 2500, 60000);
  EXPECT_EQ(backend.screen(), "\x1b[0;34;47m\x1b[19;60Hn/a");
  EXPECT_EQ(log, kLine + "not rated (a disk test failed)\r\n");
  control::time1_ns = 2'500'000'000;  // stamps that would be rated
  disktest::time3_ns = 60'000'000'000;
  EXPECT_FALSE(control::ExactDiskFigure()) << "nor exactly";
  disktest::ResetTests();
}

}  // namespace
