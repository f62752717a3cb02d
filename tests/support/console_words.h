// What the tests type and what they look for on the screen, said once: the
// key words KbdCharIn gives (scan code high, character low), a message on
// screen row 25 and the bytes a run leaves its screen with.
#pragma once

#include <string>

#include "os/os.h"

namespace vtest {

inline constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBackspace = 0x0E08;
// Up and Down of the numeric pad (no character) and of the arrow block (0xE0).
inline constexpr std::uint16_t kPadUp = 0x4800, kPadDown = 0x5000, kUp = 0x48E0, kDown = 0x50E0;

// A typed character as the system gives it: a printable byte with a scan
// code (the one of the A key; the program looks at the character), a code
// page 437 letter beyond ASCII without one.
constexpr std::uint16_t Ch(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 ? byte : static_cast<std::uint16_t>(0x1E00 | byte);
}

// The cursor at the start of row 25, where every message goes.
inline constexpr char kRow25At[] = "\x1b[25;01H";

// Row 25 as the run writes a message there: the cursor and colours saved,
// the text in the terminal's colours, the rest of the row erased in them,
// then put back.
inline std::string Row25(const std::string& text) {
  std::string row =
      "\x1b"
      "7";
  row.append(kRow25At).append("\x1b[0m").append(text).append(
      "\x1b[K\x1b"
      "8");
  return row;
}

// The last bytes of a run's screen: the cursor on row 24, colours reset,
// then the cursor below the box for the shell's prompt, that row erased.
inline const std::string kScreenEnd = "\x1b[24;01H\x1b[0m\x1b[25;01H\x1b[K";
// The same on a terminal of 24 rows: a line end scrolls a row in under the
// picture.
inline const std::string kFoldedScreenEnd = "\x1b[24;01H\x1b[0m\r\n";

// The cursor hidden from the end of the form, and shown again on the way
// out (a terminal only).
inline const std::string kHideCursor = "\x1b[?25l", kShowCursor = "\x1b[?25h";

// Whether a line is the first one that says the exact figures at the end
// ("exact: CPU 8,145.70 x an 8 MHz 80286, disk 39,140.625 x type 1 (the
// fields above keep ...", or with a figure not rated: "...; disk not
// rated: a disk test failed").
inline bool IsFiguresLine(const std::string& line) {
  return line.rfind("exact: CPU ", 0) == 0 && (line.find(" x an 8 MHz 80286, disk ") != std::string::npos ||
                                               line.find("; disk ") != std::string::npos);
}

}  // namespace vtest
