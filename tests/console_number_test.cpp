// Number text, cursor sequences and the 32/16-bit arithmetic.
#include <gtest/gtest.h>

#include <string>

#include "console/arith.h"
#include "console/output.h"
#include "tests/support/test_backend.h"

namespace {

using console::DIVLW;
using console::MULLW;
using console::RoundedTenth;

// Checks number conversion, cursor positioning and fixed-width arithmetic against tables of inputs
// and exact results. The screen tests install a TestBackend and compare every byte it captured,
// with a new one for each table row so that earlier output does not mix in. Conversion rows serve
// both CVTRJ, where the text fills the whole width, and SHOWLJ, where it is only the digits left
// after leading zeros are dropped.
struct Conversion {
  std::uint32_t value;
  std::uint16_t width;
  const char* text;
};

// A value too wide for its field loses its high digits, and leading zeros then become blanks: 100
// at width 2 keeps "00" and gives " 0".
TEST(Cvtrj, RightJustifiesAndKeepsTheLastDigits) {
  const Conversion cases[] = {
      {0, 6, "     0"},
      {1234567, 6, "234567"},
      {4294967295u, 10, "4294967295"},
      {1000000, 6, "     0"},
      {7, 1, "7"},
      {42, 2, "42"},
      {100, 2, " 0"},
      {999999, 6, "999999"},
      {1000, 10, "      1000"},
  };
  for (const Conversion& c : cases) {
    console::DigitBuffer buf;
    // The filler makes a cell written beyond the width visible.
    std::fill(std::begin(buf), std::end(buf), '#');
    console::CVTRJ(c.value, c.width, buf);
    EXPECT_EQ(std::string(buf, c.width), c.text) << c.value << " width " << c.width;
    // Below width 10 this looks at the first cell after the field; at width 10 it looks at the
    // last digit instead.
    EXPECT_EQ(buf[c.width < 10 ? c.width : 9], c.width < 10 ? '#' : c.text[9]) << "wrote past the width";
  }
}

TEST(Cvtrj, WidthZeroWritesNothing) {
  console::DigitBuffer buf = {'#', '#'};
  console::CVTRJ(5, 0, buf);
  EXPECT_EQ(buf[0], '#');
}

TEST(Showlj, ShowsDigitsWithoutLeadingZerosOverABlankedField) {
  const Conversion cases[] = {
      {1005, 2, "5"}, {0, 3, "0"},         {91, 2, "91"},
      {2000, 3, "0"}, {4294967, 3, "967"}, {5, 2, "5"},
      {118, 2, "18"}, {105, 2, "5"},       {4294967295u, 80, "4294967295"},
  };
  for (const Conversion& c : cases) {
    vtest::TestBackend backend;
    std::uint16_t n = console::SHOWLJ(c.value, c.width, console::kAtCursor);
    // The field is blanked, the cursor backs up over it, and the digits follow: 105 at width 2
    // gives two blanks, two backspaces and "5".
    std::string expected = std::string(c.width, ' ') + std::string(c.width, '\b') + c.text;
    EXPECT_EQ(backend.screen(), expected) << c.value << " width " << c.width;
    EXPECT_EQ(std::string(console::DBUF, n), c.text);
  }
}

TEST(Showlj, WidthZeroDoesNothingAndAPositionMovesFirst) {
  vtest::TestBackend backend;
  // With width 0 even the cursor move is left out, though a position is given.
  EXPECT_EQ(console::SHOWLJ(7, 0, 0x0A38), 0);
  EXPECT_EQ(backend.screen(), "");
  // The high byte is the row and the low byte the column, both from 0: 0x0A38 is 10 and 56, sent
  // as 11;57.
  console::SHOWLJ(7, 3, 0x0A38);
  EXPECT_EQ(backend.screen(), "\x1b[11;57H   \b\b\b7");
}

TEST(Showrj, ConvertsMovesAndWritesTheWidth) {
  vtest::TestBackend backend;
  console::DigitBuffer own;
  console::SHOWRJ(1234, 6, 0x0D20, own);
  console::SHOWRJ(3, 2, console::kAtCursor, own);
  EXPECT_EQ(backend.screen(), "\x1b[14;33H  1234 3");
  EXPECT_EQ(std::string(own, 2), " 3");
}

TEST(Setcrs, WritesTwoDigitsForRowAndColumn) {
  const struct {
    std::uint16_t position;
    const char* bytes;
  } cases[] = {
      {0x0A38, "\x1b[11;57H"}, {0x1700, "\x1b[24;01H"}, {0x0408, "\x1b[05;09H"},
      {0x0000, "\x1b[01;01H"}, {0x184F, "\x1b[25;80H"}, {0x6262, "\x1b[99;99H"},
  };
  for (const auto& c : cases) {
    vtest::TestBackend backend;
    console::SETCRS(c.position);
    EXPECT_EQ(backend.screen(), c.bytes) << std::hex << c.position;
  }
}

TEST(Arith, DivideMultiplyRound) {
  const struct {
    std::uint32_t value;
    std::uint16_t divisor;
    std::uint32_t quotient;
    std::uint16_t remainder;
  } divisions[] = {
      {10000000, 2500, 4000, 0},         {10000000, 3000, 3333, 1000},    {0xFFFFFFFFu, 1, 0xFFFFFFFFu, 0},
      {0xFFFFFFFFu, 0xFFFF, 0x10001, 0}, {0xFFFFFFFFu, 10, 429496729, 5}, {65536, 65535, 1, 1},
      {123, 0, 0xFFFFFFFFu, 0},
  };
  for (const auto& d : divisions) {
    console::QuotientRemainder qr = DIVLW(d.value, d.divisor);
    EXPECT_EQ(qr.quotient, d.quotient) << d.value << "/" << d.divisor;
    // For a divisor of 0 only the quotient, all ones, is checked.
    if (d.divisor != 0) {
      EXPECT_EQ(qr.remainder, d.remainder) << d.value << "/" << d.divisor;
    }
  }
  EXPECT_EQ(MULLW(246406, 2500), 616015000u);
  EXPECT_EQ(MULLW(0x10000, 0x10000 - 1), 0xFFFF0000u);
  // The full product, 4295102986, exceeds 32 bits, and 135690 remains.
  EXPECT_EQ(MULLW(246406, 17431), static_cast<std::uint32_t>(246406ull * 17431ull));  // wraps
  EXPECT_EQ(RoundedTenth(14), 1u);
  EXPECT_EQ(RoundedTenth(15), 2u);
  // Adding 5 before dividing would wrap in 32 bits and give 0, so this checks rounding at the very
  // top of the range.
  EXPECT_EQ(RoundedTenth(0xFFFFFFFFu), 429496730u);
  EXPECT_EQ(RoundedTenth(4), 0u);
}

}  // namespace
