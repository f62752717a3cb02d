// How a run leaves the screen, by its own end and when it is cut short:
// the cursor on row 24, column 1, the colours reset, then the cursor on
// row 25, under the box, for the shell's prompt. The end of the run sends
// these bytes; the layer is handed them at the start for a run cut short,
// when nothing is drawn any more.
#pragma once

#include "console/messages.h"
#include "os/os.h"

namespace control {

namespace screen_end {

constexpr os::USHORT kHome = 0x1700;   // row 24, column 1
constexpr os::USHORT kBelow = 0x1800;  // row 25, column 1
// A cursor move as SETCRS sends it: ESC [ row ; column H, two digits
// each, counted from 1.
constexpr int kCursorLength = 8;

struct Bytes {
  char bytes[kCursorLength + console::MSG04A.count + kCursorLength];
};

constexpr char* PutCursor(char* o, os::USHORT position) {
  unsigned row = (position >> 8) + 1u;
  unsigned column = (position & 0xFFu) + 1u;
  const char move[kCursorLength] = {'\x1b', '[', static_cast<char>('0' + row / 10), static_cast<char>('0' + row % 10),
                                    ';',    static_cast<char>('0' + column / 10), static_cast<char>('0' + column % 10), 'H'};
  for (char c : move) *o++ = c;
  return o;
}

constexpr Bytes Make() {
  Bytes b{};
  char* o = PutCursor(b.bytes, kHome);
  for (int i = 0; i < console::MSG04A.count; ++i) *o++ = console::MSG04A.bytes[i];
  PutCursor(o, kBelow);
  return b;
}

inline constexpr Bytes kBytes = Make();

}  // namespace screen_end

inline constexpr console::Text kScreenEnd{screen_end::kBytes.bytes, sizeof screen_end::kBytes.bytes};

}  // namespace control
