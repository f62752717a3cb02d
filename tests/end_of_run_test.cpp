// How the screen fits a terminal of a given size, and the line of the
// exact figures said at the end of a run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/notice.h"
#include "control/exact_figures.h"
#include "control/terminal_size.h"
#include "os/terminal_text.h"
#include "report/grouped.h"

namespace {

using control::Fit;

// The cases stand on both sides of each limit: at 80 columns, 25 rows fit whole, 24 fit folded and
// 23 are too few. Width and height do not make up for each other, so 132 x 24 is still folded and
// 79 x 25 is too small.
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
  // 7.005 is stored as a double slightly below it, so it rounds down to 7.00; 999.995 is stored
  // slightly above, and its carry has to open a new group. 39140.625 is stored exactly, a true
  // tie, and must go up to .63 where rounding half to even would give .62.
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

// At least the fields' decimals, what the fields are where they stood,
// and every line of it within the line's width once wrapped.
TEST(ExactFigures, TheLineSaysEachFigureOrWhyItWasNotRated) {
  using control::FieldsShown;
  // The ending shared by the cases with at least one figure; with neither rated, the bracket is
  // left out altogether.
  const std::string kept = " the original arithmetic: whole ms, the digits that fit)";
  struct Case {
    std::optional<double> cpu;
    std::optional<double> disk;
    FieldsShown shown;
    std::string text;
  };
  // CPU is given to two decimals and disk to three, so 999999.9999 carries to 1,000,000.000.
  const Case cases[] = {
      {3689.26, 21165.8216, FieldsShown::kAbove,
       "exact: CPU 3,689.26 x an 8 MHz 80286, disk 21,165.822 x type 1 (the fields above keep" + kept},
      {99999.99, 999999.9999, FieldsShown::kElsewhere,
       "exact: CPU 99,999.99 x an 8 MHz 80286, disk 1,000,000.000 x type 1 (the report's fields keep" + kept},
      {8145.70, std::nullopt, FieldsShown::kElsewhere,
       "exact: CPU 8,145.70 x an 8 MHz 80286; disk not rated: stopped during the tests (its field keeps" +
           kept},
      {std::nullopt, 71.6734, FieldsShown::kAbove,
       "exact: CPU not rated: stopped during the loop; disk 71.673 x type 1 (its field above keeps" + kept},
      {std::nullopt, std::nullopt, FieldsShown::kAbove,
       "exact: CPU not rated: stopped during the loop; disk not rated: stopped during the tests"},
  };
  for (const Case& c : cases) {
    std::string text = control::ExactFiguresText(c.cpu, "stopped during the loop", c.disk,
                                                 "stopped during the tests", c.shown);
    EXPECT_EQ(text, c.text);
    if (c.shown == FieldsShown::kElsewhere) {
      EXPECT_EQ(text.find("above"), std::string::npos) << text;
    }
    std::vector<std::string> lines = os::TerminalWrap(text, console::kLineColumns, "  ");
    EXPECT_LE(lines.size(), 2u) << text;
    // The size is in bytes, which equals columns here because the text is plain ASCII.
    for (const std::string& line : lines) EXPECT_LE(line.size(), console::kLineColumns) << line;
  }
}

}  // namespace
