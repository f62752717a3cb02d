#include "console/editor.h"
#include "console/output.h"
#include "control/fields.h"
#include "control/phases.h"
#include "report/report.h"
#include "report/texts.h"

namespace control {

namespace {

using console::Text;

// The form's fields in order, with the caption of their report line.
struct Field {
  char* text;
  USHORT width;
  USHORT position;
  Text caption;
};
const Field kFields[] = {
    {SYSTYP, sizeof SYSTYP, 0x0C1B, report::MSG26A},  // row 13, column 28
    {DRVTYP, sizeof DRVTYP, 0x0D1A, report::MSG28A},  // row 14, column 27
    {CTLTYP, sizeof CTLTYP, 0x0E1F, report::MSG29A},  // row 15, column 32
    {CNAME, sizeof CNAME, 0x0F1C, report::MSG30A},    // row 16, column 29
    {REM1, sizeof REM1, 0x1017, report::MSG31A},      // row 17, column 24
    {REM2, sizeof REM2, 0x110E, Text{"", 0}},         // row 18, column 15
    {REM3, sizeof REM3, 0x120E, Text{"", 0}},         // row 19, column 15
};
constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];

// Where each ending key leads: by the current field's place (first,
// middle, last) and the key (Up, Esc, Down, Enter), the step to the next
// field, or the end of the form.
constexpr signed char kEnd = 99;
enum : unsigned char { kFirst, kMiddle, kLast };
constexpr unsigned char kPlace[kFieldCount] = {kFirst, kMiddle, kMiddle, kMiddle, kMiddle, kMiddle, kLast};
constexpr signed char kMoves[3][4] = {
    //  Up  Esc  Down  Enter
    {0, kEnd, +1, +1},   // field 1
    {-1, kEnd, +1, +1},  // fields 2 to 6
    {-1, kEnd, 0, kEnd}, // field 7
};

// The column of an ending key: Up and Down by their scan code alone, so
// that both kinds of arrow act alike; Esc by its character; Enter is the
// rest.
struct KeyColumn {
  USHORT mask, value;
};
constexpr KeyColumn kKeyColumns[] = {{0xFF00, 0x4800}, {0x00FF, 0x001B}, {0xFF00, 0x5000}};
constexpr int kEnterColumn = 3;

int KeyColumnOf(USHORT key) {
  for (int c = 0; c < kEnterColumn; ++c)
    if ((key & kKeyColumns[c].mask) == kKeyColumns[c].value) return c;
  return kEnterColumn;
}

// Report rows 4 to 10: every field at its full width, the drive letter
// as typed after the first.
void LogForm() {
  for (int f = 0; f < kFieldCount; ++f) {
    if (kFields[f].caption.count) report::LOGIT(kFields[f].caption);
    report::LOGIT(kFields[f].text, kFields[f].width);
    if (f == 0) {
      report::LOGIT(report::MSG27A);
      report::LOGIT(&DRIVE, 1);
    }
    report::LOGIT(report::MSG02A);
  }
}

}  // namespace

void RunForm() {
  console::SENDIT(console::MSG17A);
  int f = 0;
  for (;;) {
    console::READTX(kFields[f].text, kFields[f].width, kFields[f].position);
    signed char step = kMoves[kPlace[f]][KeyColumnOf(console::CHAR)];
    if (step == kEnd) break;
    f += step;
  }
  LogForm();
}

}  // namespace control
