// The disk subsystem figure for a table of CPU loop times t and disk times
// D: what the screen shows and what the report gets, and its place when a
// disk test failed.
#include <gtest/gtest.h>

#include <string>

#include "control/data.h"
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
std::string Figure(vtest::TestBackend& backend, const vtest::TempDir& dir, os::ULONG t, os::ULONG d) {
  control::ResetData();
  report::ResetReport();
  report::OpenReport();
  os::ULONG banner = 0;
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
    os::ULONG t, d;
    const char* figure;
  } cases[] = {
      {2500, 60000, "2.210"},
      {10000, 143619, "1.000"},
      {0, 118978, "1.000"},
      {0, 118973, "1.000"},   // u = 11,897 and 11,898 give the same
      {0, 118983, "1.000"},
      {0, 59489, "2.000"},
      {0, 1000, "18.978"},    // integer part 118: its last two digits
      {0, 1130, "5.290"},     // integer part 105: "5", no leading zero
      {0, 6605, "18.000"},    // thousandths 999.7 round to 1,000 and carry
      {0, 6604, "18.027"},
      {0, 6595, "18.027"},    // u rounds half up: 659.5 is 660
      {0, 6615, "17.973"},
      {0, 23755, "5.008"},    // two leading zeros in the thousandths
      {0, 1, "49.673"},       // u = 0: the all-ones quotient
      {0, 4, "49.673"},
      {0, 5, "97.770"},       // u = 1
      {0, 655360, "49.673"},  // u = 65,536: only its low 16 bits divide
      {0, 655365, "97.770"},
      {17430, 100000, "2.086"},  // the largest t whose share fits 32 bits
      {17431, 100000, "1.190"},  // the share wraps
      {68036, 60000, "2.210"},   // only the low 16 bits of t count
      {2500, 6160, "49.673"},    // share equal to the disk time: u = 0
      {2500, 6000, "0.303"},     // share larger: the time wraps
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

TEST(DiskFigure, NotRatedWhenADiskTestFailed) {
  vtest::TempDir dir;
  vtest::TestBackend backend;
  disktest::ResetTests();
  disktest::failed_tests.store(0x08);  // test 3
  std::string log = Figure(backend, dir, 2500, 60000);
  EXPECT_EQ(backend.screen(), "\x1b[0;34;47m\x1b[19;60Hn/a");
  EXPECT_EQ(log, kLine + "not rated (a disk test failed)\r\n");
  disktest::ResetTests();
}

}  // namespace
