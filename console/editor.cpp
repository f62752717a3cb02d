#include "console/editor.h"

#include "console/output.h"

namespace console {

os::KBDKEYINFO KYBCHR;
USHORT CHAR;
UCHAR COL, ROW;
USHORT FWIDTH;
USHORT HTOTAL;
char* LTOTAL;

namespace {

// The keys that end an edit, whole key words.
constexpr USHORT TTABLE[] = {
    0x1C0D,  // Enter
    0x4800,  // Up, numeric pad
    0x5000,  // Down, numeric pad
    0x48E0,  // Up, arrow key
    0x50E0,  // Down, arrow key
    0x011B,  // Esc
};

// The empty rest of a field.
constexpr char MSG18A[] = "______________________________________________________";
constexpr USHORT kMaxWidth = sizeof MSG18A - 1;
static_assert(kMaxWidth == 54);

constexpr UCHAR kBackspace = 8;

bool IsEndingKey(USHORT key) {
  for (USHORT k : TTABLE)
    if (k == key) return true;
  return false;
}

USHORT FieldPosition(USHORT column) { return static_cast<USHORT>(ROW << 8 | (column & 0xFF)); }

void RedrawField() {
  SETCRS(FieldPosition(COL));
  SENDIT(LTOTAL, HTOTAL);
  SENDIT(MSG18A, static_cast<USHORT>(FWIDTH - HTOTAL));
  SETCRS(FieldPosition(static_cast<USHORT>(COL + HTOTAL)));
}

}  // namespace

USHORT READIT() {
  os::KbdCharIn(&KYBCHR, 0, 0);
  return static_cast<USHORT>(KYBCHR.chScan << 8 | KYBCHR.chChar);
}

void READTX(char* field, USHORT width, USHORT position) {
  if (width == 0) return;
  LTOTAL = field;
  // The underscores cover at most 54 columns; no field is wider.
  FWIDTH = width < kMaxWidth ? width : kMaxWidth;
  ROW = static_cast<UCHAR>(position >> 8);
  COL = static_cast<UCHAR>(position);
  HTOTAL = FWIDTH;
  while (HTOTAL > 0 && LTOTAL[HTOTAL - 1] == ' ') --HTOTAL;
  RedrawField();
  for (;;) {
    CHAR = READIT();
    auto c = static_cast<UCHAR>(CHAR);
    // A character beyond ASCII (é, £, a box glyph) comes without a scan
    // code; an extended key that shares its byte (0xE0) has one.
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0x80 && (CHAR >> 8) == 0)) {
      if (HTOTAL < FWIDTH) {
        LTOTAL[HTOTAL++] = static_cast<char>(c);
        RedrawField();
      }
    } else if (c == kBackspace) {
      if (HTOTAL > 0) {
        LTOTAL[--HTOTAL] = ' ';
        RedrawField();
      }
    } else if (IsEndingKey(CHAR)) {
      return;
    }
  }
}

}  // namespace console
