// Phase 4, the test description form (declared in control/phases.h): the
// seven fields edited in turn, then written to the report.
#include "console/editor.h"
#include "console/notice.h"
#include "console/output.h"
#include "control/fields.h"
#include "control/phases.h"
#include "report/report.h"
#include "report/texts.h"

namespace control {

namespace {

constexpr int kFieldCount = report::kFieldCount;
// The keys of the form, on row 25 from its first key (until then the row
// names the drive's directory) while no message stands there; gone once
// the tests start.
constexpr const char* kFormKeys = "Enter or Down: next field   Up: previous   Esc: start the tests";

// Where each ending key leads: by the current field's place (first,
// middle, last) and the key (Up, Esc, Down, Enter), the step to the next
// field, or the end of the form.
constexpr signed char kEnd = 99;
enum : unsigned char { kFirst, kMiddle, kLast };
constexpr unsigned char PlaceOf(int f) { return f == 0 ? kFirst : f == kFieldCount - 1 ? kLast : kMiddle; }
constexpr signed char kMoves[3][4] = {
    //  Up  Esc  Down  Enter
    {0, kEnd, +1, +1},    // the first field
    {-1, kEnd, +1, +1},   // the fields between
    {-1, kEnd, 0, kEnd},  // the last field
};

// The column of an ending key: Up and Down by their scan code alone, so
// that both kinds of arrow act alike; Esc by its character; Enter is the
// rest.
struct KeyColumn {
  std::uint16_t mask, value;
};
constexpr KeyColumn kKeyColumns[] = {{0xFF00, 0x4800}, {0x00FF, 0x001B}, {0xFF00, 0x5000}};
constexpr int kEnterColumn = 3;

int KeyColumnOf(std::uint16_t key) {
  for (int c = 0; c < kEnterColumn; ++c)
    if ((key & kKeyColumns[c].mask) == kKeyColumns[c].value) return c;
  return kEnterColumn;
}

// Report rows 4 to 10: every field at its full width, the drive letter
// as typed after the first.
void LogForm() {
  for (int f = 0; f < kFieldCount; ++f) {
    if (kFormFields[f].caption.count) report::LOGIT(kFormFields[f].caption);
    report::LOGIT(kFormFields[f].text, kFormFields[f].width);
    if (f == 0) {
      report::LOGIT(report::MSG27A);
      report::LOGIT(&DRIVE, 1);
    }
    report::LOGIT(report::MSG02A);
  }
}

}  // namespace

void ShowGivenFields() {
  if (!AnyFieldGiven()) return;
  console::SENDIT(console::MSG17A);
  for (const FormField& f : kFormFields) {
    std::uint16_t length = f.width;
    while (length > 0 && f.text[length - 1] == ' ') --length;
    if (length == 0) continue;
    console::SETCRS(f.position);
    console::SENDIT(f.text, length);
  }
}

void RunForm() {
  console::SENDIT(console::MSG17A);
  // Given, the fields are on the screen already and taken as they are.
  if (!run_inputs.ask) {
    LogForm();
    return;
  }
  console::HintAtNextKey(kFormKeys);
  int f = 0;
  for (;;) {
    console::READTX(kFormFields[f].text, kFormFields[f].width, kFormFields[f].position);
    signed char step = kMoves[PlaceOf(f)][KeyColumnOf(console::CHAR)];
    if (step == kEnd) break;
    f += step;
  }
  console::ShowHint("");
  LogForm();
}

}  // namespace control
