// The screen templates: their bytes, and the screen they draw as a terminal
// shows it.
#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/templates.h"
#include "tests/support/vterm_screen.h"

namespace {

using vtest::kBlack;
using vtest::kBlue;
using vtest::kCyan;
using vtest::kDefaultColour;
using vtest::kGrey;
using vtest::kRed;
using vtest::kWhite;
using vtest::VtermScreen;

// Copies exactly `count` bytes, so the length comes from the template and not from a terminating
// zero. The byte tests and Draw both read templates through this.
std::string Bytes(console::Text t) { return std::string(t.bytes, t.count); }

std::string Rep(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Code page 437 bytes of the glyphs, spelt out here rather than taken from
// the program's table.
const std::string kTopLeft = "\xC9", kTopRight = "\xBB", kBottomLeft = "\xC8", kBottomRight = "\xBC",
                  kDoubleRule = "\xCD", kTopTee = "\xCB", kBottomTee = "\xCA", kLeftTee = "\xCC",
                  kRightTee = "\xB9", kCross = "\xCE", kSide = "\xB3", kRule = "\xC4";
// Black on white for the boxes, bold black on black (which the screen tests expect as grey) for
// shadows, and cyan on blue for the background field. kShade has no leading 0, so rows whose bytes
// do reset first spell out "0;30;40;1m" instead of using it.
const std::string kBox = "\x1b[0;30;47m", kShade = "\x1b[30;40;1m", kField = "\x1b[0;36;44m";

// Where a cursor sequence "ESC[digits;digitsH" starts at or after from.
std::size_t NextCursor(const std::string& s, std::size_t from) {
  // Tries each "ESC[" in turn and steps one byte on after a miss, so colour sequences ending in
  // "m" and the "ESC[2J" clear are passed over and not taken for the start of a line.
  for (std::size_t i = s.find("\x1b[", from); i != std::string::npos; i = s.find("\x1b[", i + 1)) {
    std::size_t j = i + 2;
    int semis = 0;
    // The cast matters because glyph bytes such as 0xC9 are negative where char is signed, and
    // isdigit is undefined for those.
    while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';'))
      semis += s[j++] == ';';
    // Exactly one semicolon is required: "ESC[12;30H" counts, while "ESC[H" does not. The size
    // check covers a sequence cut off by the end of the string.
    if (j < s.size() && s[j] == 'H' && semis == 1) return i;
  }
  return std::string::npos;
}

// The line of a template from its cursor sequence to the next one.
std::string Line(const std::string& t, int row, int col) {
  // The search is for these exact digits, so a position written with leading zeros would not be
  // found.
  std::string start = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  std::size_t at = t.find(start);
  // A missing line gives readable text that no expected row equals, so the comparison fails and
  // names the position. substr(1) drops the escape byte to keep it out of the failure message.
  if (at == std::string::npos) return "(no line " + start.substr(1) + ")";
  // Starts one byte on, otherwise the line's own cursor sequence would be found and the result
  // would be empty.
  std::size_t end = NextCursor(t, at + 1);
  // The last line has no successor and runs to the end of the template, so closing bytes such as
  // the "ESC[0m" after row 24 belong to it.
  return t.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The lines cut at every cursor sequence; the first holds what comes before
// any ("" when the template starts with one).
std::vector<std::string> Lines(const std::string& t) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // The first search starts at 0, so a template that opens with a cursor sequence yields "" as its
  // first element. Later searches start at at + 1, without which the same sequence would be found
  // forever.
  for (std::size_t next = NextCursor(t, 0); next != std::string::npos; next = NextCursor(t, at + 1)) {
    lines.push_back(t.substr(at, next - at));
    at = next;
  }
  lines.push_back(t.substr(at));
  return lines;
}

// The totals catch an added or lost byte in rows that the comparisons in RowsAsGiven do not look
// at.
TEST(TemplateBytes, CountsAsGiven) {
  struct {
    const char* name;
    console::Text text;
    unsigned count;
  } const cases[] = {{"MSG01A", console::MSG01A(), 2831},
                     {"MSG10A", console::MSG10A(), 1012},
                     {"MSG11A", console::MSG11A(), 910},
                     {"MSG05A", console::MSG05A(), 1012}};
  for (const auto& c : cases) EXPECT_EQ(c.text.count, c.count) << c.name;
}

TEST(TemplateBytes, RowsAsGiven) {
  const std::string m01 = Bytes(console::MSG01A()), m10 = Bytes(console::MSG10A()),
                    m11 = Bytes(console::MSG11A()), m05 = Bytes(console::MSG05A());
  // These rows are 80 cells wide: 4 for the left frame and its blank, 1 shadow cell, 70 field
  // cells, then 5 for a blank, the right frame and a last blank.
  const std::string row9to20 =
      "\xCC\xCD\xB9 \x1b[0;30;40;1m" + kCross + kField + Rep(kCross, 70) + "\x1b[33;41;1m \xCC\xCD\xB9 ";
  struct {
    const char* what;
    std::string got, want;
  } const cases[] = {
      {"background, before row 1", Lines(m01)[0], "\x1b[0;40;37m\x1b[2J"},
      {"background, row 1", Line(m01, 1, 1),
       "\x1b[1;1H\x1b[33;41;1m" + kTopLeft + Rep(kDoubleRule + kTopTee, 38) + kDoubleRule + kTopRight + " "},
      {"background, row 6 (title)", Line(m01, 6, 1),
       "\x1b[6;1H" + kLeftTee + kDoubleRule + kRightTee + " \x1b[0;30;40;1m" + kCross + kField +
           Rep(kCross, 14) + kBox + " " + kSide + " UVO Disk Subsytem Performance Test " + kSide + " " +
           kShade + kCross + kField + Rep(kCross, 15) + "\x1b[33;41;1m " + kLeftTee + kDoubleRule +
           kRightTee + " "},
      {"background, row 9", Line(m01, 9, 1), "\x1b[9;1H" + row9to20},
      {"background, row 20", Line(m01, 20, 1), "\x1b[20;1H" + row9to20},
      {"background, row 24", Line(m01, 24, 1),
       "\x1b[24;1H" + kBottomLeft + Rep(kDoubleRule + kBottomTee, 38) + kDoubleRule + kBottomRight +
           " \x1b[0m"},
      {"description, row 10", Line(m10, 10, 12), "\x1b[10;12H" + kBox + " * " + Rep(kRule, 51) + " * "},
      {"description, row 11", Line(m10, 11, 12),
       "\x1b[11;12H" + kBox + " " + kSide + " Date:" + Rep(" ", 12) + "Time:" + Rep(" ", 12) +
           "Drive:" + Rep(" ", 12) + kSide + " " + kShade + kCross},
      {"description, row 19", Line(m10, 19, 12),
       "\x1b[19;12H" + kBox + " " + kSide + " " + Rep("_", 51) + " " + kSide + " " + kShade + kCross},
      {"description, row 21", Line(m10, 21, 13), "\x1b[21;13H\x1b[0;30;40;1m" + Rep(kCross, 57)},
      {"eraser, first", Lines(m11)[1], "\x1b[21;13H" + kField + Rep(kCross, 57)},
      {"eraser, row 11", Line(m11, 11, 12), "\x1b[11;12H" + kField + Rep(kCross, 58)},
      {"eraser, last", Lines(m11).back(), "\x1b[10;12H" + kField + Rep(kCross, 57)},
      {"results, row 14", Line(m05, 14, 12),
       "\x1b[14;12H" + kBox + " " + kSide + " 1" + Rep(" ", 9) + "3,000" + Rep(" ", 13) + "1" + Rep(" ", 9) +
           "3,000" + Rep(" ", 9) + kSide + " " + kShade + kCross},
      {"results, row 19", Line(m05, 19, 12),
       "\x1b[19;12H" + kBox + " " + kSide + "   Disk Subsystem Speed (relative to type 1):" + Rep(" ", 8) +
           kSide + " " + kShade + kCross},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // 13 is the empty piece before the first cursor sequence plus rows 10 to 21. Row 10 needs 57
  // cells because the box has no shadow beside its top row, row 11 needs 58 to take in the shadow
  // at column 69, and row 21 is the shadow alone, from column 13.
  EXPECT_EQ(Lines(m11).size(), 13u) << "12 rows repainted";
  EXPECT_EQ(Lines(m11)[0], "") << "nothing before the first";
  EXPECT_EQ(Lines(m11)[2], "\x1b[20;12H" + kField + Rep(kCross, 58)) << "bottom row first";
  // One eraser serves both boxes, so their outlines have to agree: the top row, the bottom row and
  // the shadow under it.
  for (int row : {10, 20}) EXPECT_EQ(Line(m05, row, 12), Line(m10, row, 12)) << "the boxes share row " << row;
  EXPECT_EQ(Line(m05, 21, 13), Line(m10, 21, 13));
}

// Feeds the templates in order to one screen, so a later one paints over an earlier one, as in a
// run.
VtermScreen Draw(std::initializer_list<console::Text> templates, int rows = 25, int cols = 80) {
  VtermScreen s(rows, cols);
  for (console::Text t : templates) s.feedCp437(Bytes(t));
  return s;
}

TEST(TemplateScreen, BackgroundFillsRows1To24AndLeavesRow25Blank) {
  // Wider and taller than needed, so that a line one cell too long shows
  // as a cursor past column 81 instead of a wrap.
  VtermScreen wide(26, 100);
  const std::vector<std::string> lines = Lines(Bytes(console::MSG01A()));
  // Stops the test here on a wrong count, since the loop below indexes up to lines[24].
  ASSERT_EQ(lines.size(), 25u);
  wide.feedCp437(lines[0]);
  for (int row = 1; row <= 24; ++row) {
    // The index equals the row number because element 0 holds the bytes before row 1. A template
    // with its rows out of order would fail the cursor check.
    wide.feedCp437(lines[static_cast<std::size_t>(row)]);
    // Each line starts at column 1, so 80 printed cells leave the cursor at column 81. A short
    // line stops before it.
    EXPECT_EQ(wide.cursor(), (vtest::Position{row, 81})) << "row " << row;
  }

  // Drawn again at the real 25 x 80, where the last column of each row is also the edge of the
  // screen.
  VtermScreen s = Draw({console::MSG01A()});
  EXPECT_EQ(s.row(25), std::string(80, ' '));
  struct {
    int row, col;
    const char* glyph;
    int fg, bg;
  } const cells[] = {
      {1, 1, "╔", vtest::kBrightYellow, kRed},
      {1, 79, "╗", vtest::kBrightYellow, kRed},
      {1, 80, " ", vtest::kBrightYellow, kRed},
      {24, 1, "╚", vtest::kBrightYellow, kRed},
      {3, 9, "╬", kGrey, kBlack},
      {4, 10, "╬", kCyan, kBlue},
      {6, 21, "│", kBlack, kWhite},
      {6, 23, "U", kBlack, kWhite},
      {6, 60, "╬", kGrey, kBlack},
      {8, 21, "╬", kGrey, kBlack},
      {5, 60, "╬", kCyan, kBlue},
      {12, 5, "╬", kGrey, kBlack},
      {12, 40, "╬", kCyan, kBlue},
      {22, 9, "╬", kCyan, kBlue},
  };
  // Bold changes the foreground only: 33 with 1 is expected as bright yellow and 30 with 1 as
  // grey, while the backgrounds stay plain red and black.
  for (const auto& c : cells) {
    vtest::Cell got = s.cell(c.row, c.col);
    EXPECT_EQ(s.text(c.row, c.col), c.glyph) << c.row << "," << c.col;
    EXPECT_EQ(got.fg, c.fg) << c.row << "," << c.col << ": " << vtest::Describe(got);
    EXPECT_EQ(got.bg, c.bg) << c.row << "," << c.col << ": " << vtest::Describe(got);
  }
  // The title box covers columns 20 to 59, which is why the table above expects its shadow at
  // column 60.
  EXPECT_EQ(s.text(6, 20, 40), " │ UVO Disk Subsytem Performance Test │ ");
}

TEST(TemplateScreen, EraserRestoresTheBackground) {
  VtermScreen background = Draw({console::MSG01A()});
  VtermScreen erased = Draw({console::MSG01A(), console::MSG10A(), console::MSG11A()});
  EXPECT_EQ(erased.difference(background), "");
  // Here the results box goes straight onto the background, so the eraser is checked against each
  // box separately.
  VtermScreen results = Draw({console::MSG01A(), console::MSG05A(), console::MSG11A()});
  EXPECT_EQ(results.difference(background), "") << "the results box is erased alike";
}

// Depends on the "ESC[0m" that ends row 24. Without it the two letters would take on the frame's
// bright yellow on red.
TEST(TemplateScreen, TextAfterTheBackgroundIsInDefaultColours) {
  VtermScreen s = Draw({console::MSG01A()});
  s.feed("\x1b[12;30Hok");
  for (int col : {30, 31}) {
    vtest::Cell c = s.cell(12, col);
    EXPECT_EQ(c, (vtest::Cell{col == 30 ? U'o' : U'k', kDefaultColour, kDefaultColour, false}))
        << vtest::Describe(c);
  }
}

// Every field the run writes into a box lies on cells that the box leaves
// for it: blanks (or the underscores of a form field) in the box's black
// on white, with no caption or frame beneath.
TEST(TemplateScreen, FieldsFallOnTheBlanksOfTheirBox) {
  // Rows and columns count from 1, and a field covers columns col to col + width - 1. `blank` is
  // the character the box must show there before anything is written.
  struct Field {
    const char* what;
    int row, col, width;
    char blank;
  };
  const Field description[] = {
      {"date", 11, 21, 8, ' '},
      {"time", 11, 38, 8, ' '},
      {"drive", 11, 56, 1, ' '},
      {"operating system", 12, 33, 13, ' '},
      {"test system", 13, 28, 38, '_'},
      {"drive type", 14, 27, 39, '_'},
      {"controller type", 15, 32, 34, '_'},
      {"conducted by", 16, 29, 37, '_'},
      {"remarks 1", 17, 24, 42, '_'},
      {"remarks 2", 18, 15, 51, '_'},
      {"remarks 3", 19, 15, 51, '_'},
  };
  // A figure gets six cells inside a wider gap. In row 14 the gap after the first "3,000" is
  // columns 30 to 42, and "write 1" uses 33 to 38.
  const Field results[] = {
      {"CPU figure", 11, 57, 6, ' '},   {"write 1", 14, 33, 6, ' '},     {"read 1", 14, 60, 6, ' '},
      {"write 10", 15, 33, 6, ' '},     {"read 10", 15, 60, 6, ' '},     {"write 100", 16, 33, 6, ' '},
      {"read 100", 16, 60, 6, ' '},     {"write 1,000", 17, 33, 6, ' '}, {"read 1,000", 17, 60, 6, ' '},
      {"write 10,000", 18, 33, 6, ' '}, {"read 10,000", 18, 60, 6, ' '}, {"disk figure", 19, 60, 6, ' '},
  };
  auto check = [](const VtermScreen& s, const Field& f) {
    for (int col = f.col; col < f.col + f.width; ++col) {
      vtest::Cell c = s.cell(f.row, col);
      EXPECT_EQ(c, (vtest::Cell{static_cast<char32_t>(f.blank), kBlack, kWhite, false}))
          << f.what << " at column " << col << ": " << vtest::Describe(c);
    }
    // Underscores show the user how long a field is, so the run of them must match the width
    // exactly: "remarks 2" covers 15 to 65, and columns 14 and 66 must differ. Fields on blanks
    // skip this, as their gap may be wider than the field.
    if (f.blank == '_') {
      EXPECT_NE(s.text(f.row, f.col - 1), "_") << f.what << " starts at its underscores";
      EXPECT_NE(s.text(f.row, f.col + f.width), "_") << f.what << " ends at its underscores";
    }
  };
  VtermScreen form = Draw({console::MSG01A(), console::MSG10A()});
  for (const Field& f : description) check(form, f);
  // The results box is drawn over an erased form, so form text left behind in a field's cells
  // would show up here.
  VtermScreen box = Draw({console::MSG01A(), console::MSG10A(), console::MSG11A(), console::MSG05A()});
  for (const Field& f : results) check(box, f);
  // The captions must end before their figures begin: this one ends at column 54 with its figure
  // at 57, the disk one at 58 with its figure at 60.
  EXPECT_EQ(box.text(11, 19, 36), "CPU Speed (relative to 8 MHz 80286):");
  EXPECT_EQ(box.text(19, 15, 44), "  Disk Subsystem Speed (relative to type 1):");
}

}  // namespace
