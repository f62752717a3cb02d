#include "console/editor.h"

#include <cstdio>

#include "console/notice.h"
#include "console/output.h"

namespace console {

os::KBDKEYINFO KYBCHR;
std::uint16_t CHAR;
std::uint8_t COL, ROW;
std::uint16_t FWIDTH;
std::uint16_t HTOTAL;
char* LTOTAL;

namespace {

// The keys that end an edit, whole key words.
constexpr std::uint16_t TTABLE[] = {
    0x1C0D,  // Enter
    0x4800,  // Up, numeric pad
    0x5000,  // Down, numeric pad
    0x48E0,  // Up, arrow key
    0x50E0,  // Down, arrow key
    0x011B,  // Esc
};

// The empty rest of a field.
constexpr char MSG18A[] = "______________________________________________________";
constexpr std::uint16_t kMaxWidth = sizeof MSG18A - 1;
static_assert(kMaxWidth == 54);

constexpr std::uint8_t kBackspace = 8;

bool IsEndingKey(std::uint16_t key) {
  for (std::uint16_t k : TTABLE)
    if (k == key) return true;
  return false;
}

std::uint16_t FieldPosition(std::uint16_t column) {
  return static_cast<std::uint16_t>(ROW << 8 | (column & 0xFF));
}

void RedrawField() {
  SETCRS(FieldPosition(COL));
  SENDIT(LTOTAL, HTOTAL);
  SENDIT(MSG18A, static_cast<std::uint16_t>(FWIDTH - HTOTAL));
  SETCRS(FieldPosition(static_cast<std::uint16_t>(COL + HTOTAL)));
}

}  // namespace

std::uint16_t READIT() {
  os::KbdCharIn(&KYBCHR, 0, 0);
  KeyRead();
  return static_cast<std::uint16_t>(KYBCHR.chScan << 8 | KYBCHR.chChar);
}

void READTX(char* field, std::uint16_t width, std::uint16_t position, bool replace) {
  if (width == 0) return;
  LTOTAL = field;
  // The underscores cover at most 54 columns; no field is wider.
  FWIDTH = width < kMaxWidth ? width : kMaxWidth;
  ROW = static_cast<std::uint8_t>(position >> 8);
  COL = static_cast<std::uint8_t>(position);
  HTOTAL = FWIDTH;
  while (HTOTAL > 0 && LTOTAL[HTOTAL - 1] == ' ') --HTOTAL;
  RedrawField();
  for (;;) {
    CHAR = READIT();
    auto c = static_cast<std::uint8_t>(CHAR);
    // A character beyond ASCII (é, £, a box glyph) comes without a scan
    // code; an extended key that shares its byte (0xE0) has one.
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0x80 && (CHAR >> 8) == 0)) {
      if (replace) {
        while (HTOTAL > 0) LTOTAL[--HTOTAL] = ' ';
      }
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
    replace = false;
  }
}

void RefuseCharacter(char32_t character) {
  SENDIT(MSG19A);
  char note[96];
  std::snprintf(note, sizeof note, "U+%04X is not in code page 437, which the screen and the report use",
                static_cast<unsigned>(character));
  KeyNote(note);
}

}  // namespace console
