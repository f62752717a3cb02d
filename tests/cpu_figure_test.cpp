// The CPU figure for a table of loop times: what the screen shows and what
// the report gets.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "control/cpu.h"
#include "control/data.h"
#include "report/report.h"
#include "tests/support/test_backend.h"

namespace {

struct Figure {
  std::uint32_t t;
  const char* shown;  // integer part (width 3) and hundredths
};

std::string Screen(const std::string& integer, const std::string& hundredths) {
  // Blue on white, then the integer part over a width-3 field at row 11,
  // column 57, the point, a leading "0" under 10, the hundredths over width 2.
  std::string s = "\x1b[0;34;47m\x1b[11;57H   \b\b\b" + integer + ".";
  if (hundredths.size() == 1) s += "0";
  return s + "  \b\b" + hundredths;
}

TEST(CpuFigure, ShowsAndReportsTheSameText) {
  const struct {
    std::uint32_t t;
    const char* integer;
    const char* hundredths;
    const char* report;
  } cases[] = {
      {2500, "4", "0", "4.00"},       {10000, "1", "0", "1.00"}, {3000, "3", "33", "3.33"},
      {9999, "1", "0", "1.00"},       {5, "0", "0", "0.00"},     {0, "967", "30", "967.30"},
      {65536, "967", "30", "967.30"},  // only the low 16 bits divide
      {2469, "4", "5", "4.05"},       {1, "0", "0", "0.00"},     {65535, "0", "15", "0.15"},
      {100000, "0", "29", "0.29"},  // 100,000 mod 65,536 = 34,464,
  };
  for (const auto& c : cases) {
    vtest::TempDir dir;
    vtest::TestBackend backend;
    report::ResetReport();
    report::OpenReport();
    std::uint64_t before = 0;
    os::DosChgFilePtr(report::LOGNUM, 0, os::FILE_END, &before);
    control::TIME0 = 4000000000u;
    control::TIME1 = 4000000000u + c.t;  // wraps past 2^32 for the large cases
    control::CpuFigure();
    report::CloseReport();
    EXPECT_EQ(backend.screen(), Screen(c.integer, c.hundredths)) << "t = " << c.t;
    std::string log = dir.read("VORLA.LOG").substr(before);
    EXPECT_EQ(log, std::string("CPU Performance (relative to 8 MHz 80286): ") + c.report + "\r\n")
        << "t = " << c.t;
  }
}

// The exact figure beside the shown one, for the worked examples: the loop
// timed between two readings of a scripted clock.
TEST(CpuFigure, TheExactFigureStandsBesideTheShownOne) {
  const struct {
    std::uint32_t t;
    const char* shown;
    std::optional<double> exact;
  } cases[] = {
      {2500, "4.00", 4.0},
      {10000, "1.00", 1.0},
      {3000, "3.33", 3.333333},
      {0, "967.30", std::nullopt},  // no exact figure for a loop time of 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("t = " + std::to_string(c.t));
    vtest::TempDir dir;
    vtest::TestBackend backend;
    backend.scriptMainClock({7000, 7000 + c.t});
    control::ResetData();
    report::ResetReport();
    report::OpenReport();
    os::DosGetInfoSeg(&control::GDTSEG, &control::LDTSEG);
    control::info_segment = os::InfoSegmentOf(control::GDTSEG);
    control::TimeCpu();
    control::CpuFigure();
    report::CloseReport();
    EXPECT_STREQ(control::cpu_shown.text, c.shown);
    std::optional<double> exact = control::ExactCpuFigure();
    ASSERT_EQ(exact.has_value(), c.exact.has_value());
    if (exact) {
      EXPECT_NEAR(*exact, *c.exact, 1e-6);
    }
  }
}

TEST(CpuLoop, TakesItsTimeBetweenTwoStamps) {
  vtest::TestBackend backend;
  backend.scriptMainClock({100, 350});
  os::Selector g = 0, l = 0;
  os::DosGetInfoSeg(&g, &l);
  control::info_segment = os::InfoSegmentOf(g);
  control::TimeCpu();
  EXPECT_EQ(control::TIME0, 100u);
  EXPECT_EQ(control::TIME1, 350u);
  EXPECT_EQ(control::CTR1, 0) << "the outer counter runs down to 0";
}

}  // namespace

namespace {

// Both bodies of the loop, the machine's own and the portable one, run
// their 10,000 rounds and leave the words they rewrite as they found them.
TEST(CpuLoop, BothBodiesRunTheirRoundsAndKeepTheirWords) {
  vtest::TestBackend backend;
  os::Selector global = 0, local = 0;
  os::DosGetInfoSeg(&global, &local);
  control::info_segment = os::InfoSegmentOf(global);
  for (void (*loop)() : {control::CpuLoop, control::PortableLoop}) {
    control::TEMP1 = 0x1234;
    control::CTR1 = 7;
    loop();
    EXPECT_EQ(control::CTR1, 0);
    EXPECT_EQ(control::TEMP1, 0x1234);
  }
}

}  // namespace
