#include "console/templates.h"

#include "console/template_rows.h"

namespace console {

namespace {

using namespace rows;

template <std::size_t N>
constexpr TEXT Text(const std::array<char, N>& bytes) {
  return TEXT{bytes.data(), static_cast<unsigned short>(N)};
}

// MSG01A, the background: a frame of double lines around a field of ╬,
// with a title box and drop shadows.
constexpr ITEM B00[] = {{WHTBLK}, {CLS}};
constexpr ITEM B01[] = {{FRAME}, {"╔"}, {"═╦", 38}, {"═╗ "}};
constexpr ITEM B02[] = {{"╠"}, {"═╬", 3}, {"═╩", 32}, {"═╬", 3}, {"═╣ "}};
constexpr ITEM B03[] = {{"╠═╣═╣═╝ "}, {SHADE0}, {"╬", 63}, {FRAME}, {" ╚═╠═╠═╣ "}};
constexpr ITEM B04[] = {{"╠═╣═╝ "}, {SHADE0}, {"╬╬╬"}, {FIELD0}, {"╬", 63},
                        {SHADE},    {"╬"},    {FRAME}, {" ╚═╠═╣ "}};
constexpr ITEM B05[] = {{"╠═╣ "}, {SHADE0}, {"╬╬╬"}, {FIELD0}, {"╬", 12}, {BOX},
                        {" * "},  {"─", 34}, {" * "}, {FIELD},  {"╬", 15}, {SHADE},
                        {"╬"},    {FRAME},   {" ╠═╣ "}};
constexpr ITEM B06[] = {{"╠═╣ "}, {SHADE0}, {"╬"}, {FIELD0}, {"╬", 14}, {BOX},
                        {" │ UVO Disk Subsytem Performance Test │ "},
                        {SHADE},  {"╬"},    {FIELD0}, {"╬", 15}, {FRAME}, {" ╠═╣ "}};
constexpr ITEM B07[] = {{"╠═╣ "}, {SHADE0}, {"╬"},   {FIELD0}, {"╬", 14}, {BOX},
                        {" * "},  {"─", 34}, {" * "}, {SHADE},  {"╬"},     {FIELD0},
                        {"╬", 15}, {FRAME},  {" ╠═╣ "}};
constexpr ITEM B08[] = {{"╠═╣ "}, {SHADE0}, {"╬"}, {FIELD0}, {"╬", 15}, {SHADE},
                        {"╬", 40}, {FIELD0}, {"╬", 15}, {FRAME}, {" ╠═╣ "}};
constexpr ITEM B09[] = {{"╠═╣ "}, {SHADE0}, {"╬"}, {FIELD0}, {"╬", 70}, {FRAME}, {" ╠═╣ "}};
constexpr ITEM B21[] = {{"╠═╣═╗ "}, {FIELD0}, {"╬", 67}, {FRAME}, {" ╔═╠═╣ "}};
constexpr ITEM B22[] = {{"╠═╣═╣═╗ "}, {FIELD0}, {"╬", 63}, {FRAME}, {" ╔═╠═╠═╣ "}};
constexpr ITEM B23[] = {{"╠"}, {"═╬", 3}, {"═╦", 32}, {"═╬", 3}, {"═╣ "}};
constexpr ITEM B24[] = {{"╚"}, {"═╩", 38}, {"═╝ "}, {RESET}};

constexpr LINE BACKGROUND[] = {
    {0, 0, B00},  {1, 1, B01},  {2, 1, B02},  {3, 1, B03},      {4, 1, B04},
    {5, 1, B05},  {6, 1, B06},  {7, 1, B07},  {8, 1, B08},      {9, 1, B09, 20},
    {21, 1, B21}, {22, 1, B22}, {23, 1, B23}, {24, 1, B24},
};

// The frame and shadow that the description and results boxes share
// (columns 12 to 68 of rows 10 to 20, shadow one column right, one row
// down).
constexpr ITEM X10[] = {{BOX}, {" * "}, {"─", 51}, {" * "}};
constexpr ITEM X20[] = {{BOX}, {" * "}, {"─", 51}, {" * "}, {SHADE}, {"╬"}};
constexpr ITEM X21[] = {{SHADE0}, {"╬", 57}};

// MSG10A, the test description box.
constexpr ITEM D11[] = {{BOX},   {" │ Date:"}, {" ", 12}, {"Time:"}, {" ", 12},
                        {"Drive:"}, {" ", 12}, {"│ "},    {SHADE},  {"╬"}};
constexpr ITEM D12[] = {{BOX}, {" │ Operating System:"}, {" ", 35}, {"│ "}, {SHADE}, {"╬"}};
constexpr ITEM D13[] = {{BOX}, {" │ Test System: "}, {"_", 38}, {" │ "}, {SHADE}, {"╬"}};
constexpr ITEM D14[] = {{BOX}, {" │ Drive Type: "}, {"_", 39}, {" │ "}, {SHADE}, {"╬"}};
constexpr ITEM D15[] = {{BOX}, {" │ Controller Type: "}, {"_", 34}, {" │ "}, {SHADE}, {"╬"}};
constexpr ITEM D16[] = {{BOX}, {" │ Conducted by: "}, {"_", 37}, {" │ "}, {SHADE}, {"╬"}};
constexpr ITEM D17[] = {{BOX}, {" │ Remarks: "}, {"_", 42}, {" │ "}, {SHADE}, {"╬"}};
constexpr ITEM D18[] = {{BOX}, {" │ "}, {"_", 51}, {" │ "}, {SHADE}, {"╬"}};

constexpr LINE DESCRIPTION[] = {
    {10, 12, X10}, {11, 12, D11}, {12, 12, D12},     {13, 12, D13}, {14, 12, D14},
    {15, 12, D15}, {16, 12, D16}, {17, 12, D17},     {18, 12, D18, 19},
    {20, 12, X20}, {21, 13, X21},
};

// MSG11A, the eraser: the box area repainted with the field, bottom row
// first.
constexpr ITEM E57[] = {{FIELD0}, {"╬", 57}};
constexpr ITEM E58[] = {{FIELD0}, {"╬", 58}};

constexpr LINE ERASER[] = {{21, 13, E57}, {20, 12, E58, 11}, {10, 12, E57}};

// MSG05A, the results box.
constexpr ITEM R11[] = {{BOX}, {" │"}, {" ", 5}, {"CPU Speed (relative to 8 MHz 80286):"},
                        {" ", 12}, {"│ "}, {SHADE}, {"╬"}};
constexpr ITEM R12[] = {{BOX},       {" │"}, {" ", 7}, {"Write Test"}, {" ", 19},
                        {"Read Test"}, {" ", 8}, {"│ "}, {SHADE},       {"╬"}};
constexpr ITEM R13[] = {{BOX}, {" │ Rec Size  Records  msec"}, {" ", 5},
                        {"Rec Size  Records  msec │ "}, {SHADE}, {"╬"}};
constexpr ITEM R14[] = {{BOX},  {" │ 1"}, {" ", 9},  {"3,000"}, {" ", 13}, {"1"},
                        {" ", 9}, {"3,000"}, {" ", 9}, {"│ "},    {SHADE},   {"╬"}};
constexpr ITEM R15[] = {{BOX},  {" │ 10"}, {" ", 8}, {"2,000"}, {" ", 13}, {"10"},
                        {" ", 8}, {"2,000"}, {" ", 9}, {"│ "},    {SHADE},   {"╬"}};
constexpr ITEM R16[] = {{BOX},  {" │ 100"}, {" ", 7}, {"1,000"}, {" ", 13}, {"100"},
                        {" ", 7}, {"1,000"},  {" ", 9}, {"│ "},    {SHADE},   {"╬"}};
constexpr ITEM R17[] = {{BOX},  {" │ 1,000"}, {" ", 5}, {"300"}, {" ", 15}, {"1,000"},
                        {" ", 5}, {"300"},      {" ", 11}, {"│ "}, {SHADE},   {"╬"}};
constexpr ITEM R18[] = {{BOX},  {" │ 10,000"}, {" ", 4}, {"100"}, {" ", 15}, {"10,000"},
                        {" ", 4}, {"100"},       {" ", 11}, {"│ "}, {SHADE},   {"╬"}};
constexpr ITEM R19[] = {{BOX}, {" │   Disk Subsystem Speed (relative to type 1):"}, {" ", 8},
                        {"│ "}, {SHADE}, {"╬"}};

constexpr LINE RESULTS[] = {
    {10, 12, X10}, {11, 12, R11}, {12, 12, R12}, {13, 12, R13}, {14, 12, R14}, {15, 12, R15},
    {16, 12, R16}, {17, 12, R17}, {18, 12, R18}, {19, 12, R19}, {20, 12, X20}, {21, 13, X21},
};

constexpr auto M01 = Build<Size(BACKGROUND)>(BACKGROUND);
constexpr auto M10 = Build<Size(DESCRIPTION)>(DESCRIPTION);
constexpr auto M11 = Build<Size(ERASER)>(ERASER);
constexpr auto M05 = Build<Size(RESULTS)>(RESULTS);

}  // namespace

TEXT MSG01A() { return Text(M01); }
TEXT MSG10A() { return Text(M10); }
TEXT MSG11A() { return Text(M11); }
TEXT MSG05A() { return Text(M05); }

}  // namespace console
