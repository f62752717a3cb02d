// How the screen fits a terminal of a given size, and the line of the
// exact figures said at the end of a run.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "control/exact_figures.h"
#include "control/terminal_size.h"
#include "report/grouped.h"

namespace {

using control::Fit;

TEST(TerminalSize, WholeFoldedOrTooSmall) {
  struct Case {
    int columns, rows;
    Fit fit;
  };
  const Case cases[] = {
      {80, 25, Fit::kWhole},    {200, 60, Fit::kWhole},   {80, 24, Fit::kFolded},   {132, 24, Fit::kFolded},
      {79, 25, Fit::kTooSmall}, {80, 23, Fit::kTooSmall}, {79, 24, Fit::kTooSmall}, {0, 0, Fit::kTooSmall},
  };
  for (const Case& c : cases)
    EXPECT_EQ(control::FitOf(c.columns, c.rows), c.fit) << c.columns << " x " << c.rows;
}

TEST(ExactFigures, GroupedInThousandsToTwoDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0.00"},
      {7.005, "7.00"},
      {999.995, "1,000.00"},
      {8145.7, "8,145.70"},
      {39140.625, "39,140.63"},
      {146642.0, "146,642.00"},
      {1234567.891, "1,234,567.89"},
  };
  for (const Case& c : cases) EXPECT_EQ(report::Grouped(c.value, 2), c.text) << c.value;
}

TEST(ExactFigures, TheLineSaysEachFigureOrWhyItWasNotRated) {
  struct Case {
    std::optional<double> cpu;
    std::optional<double> disk;
    const char* line;
  };
  const Case cases[] = {
      {8145.70, 39140.63, "CPU 8,145.70 x an 8 MHz 80286, disk 39,140.63 x type 1 (above: last digits)"},
      {99999.99, 999999.99, "CPU 99,999.99 x an 8 MHz 80286, disk 999,999.99 x type 1 (above: last digits)"},
      {8145.70, std::nullopt,
       "CPU 8,145.70 x an 8 MHz 80286 (exact); disk not rated: stopped during the tests"},
      {std::nullopt, 39140.63, "CPU not rated: stopped during the loop; disk 39,140.63 x type 1 (exact)"},
      {std::nullopt, std::nullopt,
       "CPU not rated: stopped during the loop; disk not rated: stopped during the tests"},
  };
  for (const Case& c : cases) {
    std::string line =
        control::ExactFiguresLine(c.cpu, "stopped during the loop", c.disk, "stopped during the tests");
    EXPECT_EQ(line, c.line);
    EXPECT_LE(line.size(), 80u) << "a line of the screen: " << line;
  }
}

}  // namespace
