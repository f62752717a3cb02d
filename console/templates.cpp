/*
 * Holds the four screen pictures as tables of rows and turns them into byte arrays during
 * compilation. Items form a row, a Line places that row on the screen, and Size and Build turn
 * each table into one array that an accessor hands out as a Text. Colours carry over from item to
 * item and from row to row, so the order of both is part of the picture. Widths are kept by hand:
 * a changed text needs its neighbouring repeat count changed too.
 */
#include "console/templates.h"

#include "console/template_rows.h"

namespace console {

namespace {

using namespace rows;

// The Text only points at the array, so the array must have static storage; its size must also fit
// the 16-bit count.
template <std::size_t N>
constexpr Text TextOf(const std::array<char, N>& bytes) {
  return Text{bytes.data(), static_cast<unsigned short>(N)};
}

// Laid out by hand: the rows as the screen they draw.
// clang-format off
// MSG01A, the background: a frame of double lines around a field of ╬,
// with a title box and drop shadows.
constexpr Item B00[] = {{kWhiteOnBlack}, {kClear}};
// Each background row from here to B24 fills 80 columns; here 1 + 38 * 2 + 3.
constexpr Item B01[] = {{kFrame}, {"╔"}, {"═╦", 38}, {"═╗ "}};
// Sets no colour of its own: it is drawn in the frame colour that B01 leaves on. Rows 3 to 23
// likewise start in the colour left by the row before, which is why those that change it end with
// kFrame.
constexpr Item B02[] = {{"╠"}, {"═╬", 3}, {"═╩", 32}, {"═╬", 3}, {"═╣ "}};
constexpr Item B03[] = {{"╠═╣═╣═╝ "}, {kShadeReset}, {"╬", 63}, {kFrame}, {" ╚═╠═╠═╣ "}};
constexpr Item B04[] = {{"╠═╣═╝ "}, {kShadeReset}, {"╬╬╬"}, {kFieldReset}, {"╬", 63},
                        {kShade},    {"╬"},    {kFrame}, {" ╚═╠═╣ "}};
constexpr Item B05[] = {{"╠═╣ "}, {kShadeReset}, {"╬╬╬"}, {kFieldReset}, {"╬", 12}, {kBox},
                        {" * "},  {"─", 34}, {" * "}, {kField},  {"╬", 15}, {kShade},
                        {"╬"},    {kFrame},   {" ╠═╣ "}};
// The title is 34 characters, matching the 34 line glyphs above and below it; another length would
// shift the right-hand frame.
constexpr Item B06[] = {{"╠═╣ "}, {kShadeReset}, {"╬"}, {kFieldReset}, {"╬", 14}, {kBox},
                        {" │ UVO Disk Subsytem Performance Test │ "},
                        {kShade},  {"╬"},    {kFieldReset}, {"╬", 15}, {kFrame}, {" ╠═╣ "}};
constexpr Item B07[] = {{"╠═╣ "}, {kShadeReset}, {"╬"},   {kFieldReset}, {"╬", 14}, {kBox},
                        {" * "},  {"─", 34}, {" * "}, {kShade},  {"╬"},     {kFieldReset},
                        {"╬", 15}, {kFrame},  {" ╠═╣ "}};
// The title box covers columns 20 to 59, so its shadow, one column right and one row down, covers
// 21 to 60 here.
constexpr Item B08[] = {{"╠═╣ "}, {kShadeReset}, {"╬"}, {kFieldReset}, {"╬", 15}, {kShade},
                        {"╬", 40}, {kFieldReset}, {"╬", 15}, {kFrame}, {" ╠═╣ "}};
constexpr Item B09[] = {{"╠═╣ "}, {kShadeReset}, {"╬"}, {kFieldReset}, {"╬", 70}, {kFrame}, {" ╠═╣ "}};
constexpr Item B21[] = {{"╠═╣═╗ "}, {kFieldReset}, {"╬", 67}, {kFrame}, {" ╔═╠═╣ "}};
constexpr Item B22[] = {{"╠═╣═╣═╗ "}, {kFieldReset}, {"╬", 63}, {kFrame}, {" ╔═╠═╠═╣ "}};
constexpr Item B23[] = {{"╠"}, {"═╬", 3}, {"═╦", 32}, {"═╬", 3}, {"═╣ "}};
// The reset keeps the frame colour from reaching whatever is written next.
constexpr Item B24[] = {{"╚"}, {"═╩", 38}, {"═╝ "}, {kReset}};

// Row 0 moves no cursor, so the colour and the clear go out before anything is drawn. The B09
// entry repeats for rows 9 to 20.
constexpr Line kBackground[] = {
    {0, 0, B00},  {1, 1, B01},  {2, 1, B02},  {3, 1, B03},      {4, 1, B04},
    {5, 1, B05},  {6, 1, B06},  {7, 1, B07},  {8, 1, B08},      {9, 1, B09, 20},
    {21, 1, B21}, {22, 1, B22}, {23, 1, B23}, {24, 1, B24},
};

// The frame and shadow that the description and results boxes share
// (columns 12 to 68 of rows 10 to 20, shadow one column right, one row
// down).
constexpr Item X10[] = {{kBox}, {" * "}, {"─", 51}, {" * "}};
// The shadow glyph is the 58th column, 69 on the screen; X10 has none because the shadow starts
// one row lower.
constexpr Item X20[] = {{kBox}, {" * "}, {"─", 51}, {" * "}, {kShade}, {"╬"}};
constexpr Item X21[] = {{kShadeReset}, {"╬", 57}};

// MSG10A, the test description box.
constexpr Item D11[] = {{kBox},   {" │ Date:"}, {" ", 12}, {"Time:"}, {" ", 12},
                        {"Drive:"}, {" ", 12}, {"│ "},    {kShade},  {"╬"}};
constexpr Item D12[] = {{kBox}, {" │ Operating System:"}, {" ", 35}, {"│ "}, {kShade}, {"╬"}};
// Label, underscores and borders add up to 57 columns, here 16 + 38 + 3, in each row of this box.
// A longer label needs as many underscores fewer, and moves the column where the entry starts.
constexpr Item D13[] = {{kBox}, {" │ Test System: "}, {"_", 38}, {" │ "}, {kShade}, {"╬"}};
constexpr Item D14[] = {{kBox}, {" │ Drive Type: "}, {"_", 39}, {" │ "}, {kShade}, {"╬"}};
constexpr Item D15[] = {{kBox}, {" │ Controller Type: "}, {"_", 34}, {" │ "}, {kShade}, {"╬"}};
constexpr Item D16[] = {{kBox}, {" │ Conducted by: "}, {"_", 37}, {" │ "}, {kShade}, {"╬"}};
constexpr Item D17[] = {{kBox}, {" │ Remarks: "}, {"_", 42}, {" │ "}, {kShade}, {"╬"}};
constexpr Item D18[] = {{kBox}, {" │ "}, {"_", 51}, {" │ "}, {kShade}, {"╬"}};

constexpr Line kDescription[] = {
    {10, 12, X10}, {11, 12, D11}, {12, 12, D12},     {13, 12, D13}, {14, 12, D14},
    {15, 12, D15}, {16, 12, D16}, {17, 12, D17},     {18, 12, D18, 19},
    {20, 12, X20}, {21, 13, X21},
};

// MSG11A, the eraser: the box area repainted with the field, bottom row
// first.
constexpr Item E57[] = {{kFieldReset}, {"╬", 57}};
// One column more than E57: the box and the shadow at its right.
constexpr Item E58[] = {{kFieldReset}, {"╬", 58}};

// Covers exactly the cells of a box and its shadow: row 21 from column 13, then rows 20 up to 11
// with both, then row 10 without shadow. All of them lie inside the background's field, so
// repainting them in its colour restores it.
constexpr Line kEraser[] = {{21, 13, E57}, {20, 12, E58, 11}, {10, 12, E57}};

// MSG05A, the results box.
constexpr Item R11[] = {{kBox}, {" │"}, {" ", 5}, {"CPU Speed (relative to 8 MHz 80286):"},
                        {" ", 12}, {"│ "}, {kShade}, {"╬"}};
constexpr Item R12[] = {{kBox},       {" │"}, {" ", 7}, {"Write Test"}, {" ", 19},
                        {"Read Test"}, {" ", 8}, {"│ "}, {kShade},       {"╬"}};
constexpr Item R13[] = {{kBox}, {" │ Rec Size  Records  msec"}, {" ", 5},
                        {"Rec Size  Records  msec │ "}, {kShade}, {"╬"}};
// The blanks after a record size shrink as it grows, 9 after 1 but 4 after 10,000, so that in rows
// 14 to 18 the counts start at columns 25 and 53, under their headings.
constexpr Item R14[] = {{kBox},  {" │ 1"}, {" ", 9},  {"3,000"}, {" ", 13}, {"1"},
                        {" ", 9}, {"3,000"}, {" ", 9}, {"│ "},    {kShade},   {"╬"}};
constexpr Item R15[] = {{kBox},  {" │ 10"}, {" ", 8}, {"2,000"}, {" ", 13}, {"10"},
                        {" ", 8}, {"2,000"}, {" ", 9}, {"│ "},    {kShade},   {"╬"}};
constexpr Item R16[] = {{kBox},  {" │ 100"}, {" ", 7}, {"1,000"}, {" ", 13}, {"100"},
                        {" ", 7}, {"1,000"},  {" ", 9}, {"│ "},    {kShade},   {"╬"}};
constexpr Item R17[] = {{kBox},  {" │ 1,000"}, {" ", 5}, {"300"}, {" ", 15}, {"1,000"},
                        {" ", 5}, {"300"},      {" ", 11}, {"│ "}, {kShade},   {"╬"}};
constexpr Item R18[] = {{kBox},  {" │ 10,000"}, {" ", 4}, {"100"}, {" ", 15}, {"10,000"},
                        {" ", 4}, {"100"},       {" ", 11}, {"│ "}, {kShade},   {"╬"}};
constexpr Item R19[] = {{kBox}, {" │   Disk Subsystem Speed (relative to type 1):"}, {" ", 8},
                        {"│ "}, {kShade}, {"╬"}};

constexpr Line kResults[] = {
    {10, 12, X10}, {11, 12, R11}, {12, 12, R12}, {13, 12, R13}, {14, 12, R14}, {15, 12, R15},
    {16, 12, R16}, {17, 12, R17}, {18, 12, R18}, {19, 12, R19}, {20, 12, X20}, {21, 13, X21},
};
// clang-format on

constexpr auto M01 = Build<Size(kBackground)>(kBackground);
// Size runs the table through a Writer without a buffer to count the bytes, and Build runs it
// again to store them, so a table can change without a length to maintain.
constexpr auto M10 = Build<Size(kDescription)>(kDescription);
constexpr auto M11 = Build<Size(kEraser)>(kEraser);
constexpr auto M05 = Build<Size(kResults)>(kResults);

}  // namespace

// The Text stays valid for the whole run, and its bytes have no terminating zero, so only the
// count marks the end.
Text MSG01A() { return TextOf(M01); }
Text MSG10A() { return TextOf(M10); }
Text MSG11A() { return TextOf(M11); }
Text MSG05A() { return TextOf(M05); }

}  // namespace console
