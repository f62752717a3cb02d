// Byte output to the screen, cursor positioning and number text.
#pragma once

#include <array>
#include <mutex>

#include "console/messages.h"
#include "os/os.h"

namespace console {

// Position word meaning: where the cursor is.
inline constexpr std::uint16_t kAtCursor = 0xFFFF;

// Digit text of a conversion. The main thread uses DBUF; a worker passes a
// buffer of its own.
using DigitBuffer = char[10];
extern DigitBuffer DBUF;

// Held around each complete screen update made while other threads write.
extern std::mutex screen_lock;

void SENDIT(const void* bytes, std::uint16_t count);
inline void SENDIT(Text text) { SENDIT(text.bytes, text.count); }

// The divisor for the cursor digits.
inline constexpr unsigned char S10 = 10;

// The cursor sequence of a position word 0xRRCC (counted from 0): ESC [,
// two digits of row + 1, ";", two digits of column + 1, "H". Also at compile
// time, for byte strings that hold a cursor move.
using CursorBytes = std::array<char, 8>;
constexpr CursorBytes CursorSequence(std::uint16_t position) {
  unsigned row = (position >> 8) + 1u;
  unsigned column = (position & 0xFFu) + 1u;
  return {'\x1b',
          '[',
          static_cast<char>('0' + row / S10),
          static_cast<char>('0' + row % S10),
          ';',
          static_cast<char>('0' + column / S10),
          static_cast<char>('0' + column % S10),
          'H'};
}

// Moves the cursor to a position word: SENDIT of its cursor sequence.
void SETCRS(std::uint16_t position);

// Exactly width characters (0-10) into dbuf: the value right-justified,
// blank-filled, only its last width digits when it has more.
void CVTRJ(std::uint32_t value, std::uint16_t width, DigitBuffer& dbuf = DBUF);

// CVTRJ, then the cursor to position (unless kAtCursor), then the width bytes.
void SHOWRJ(std::uint32_t value, std::uint16_t width, std::uint16_t position, DigitBuffer& dbuf = DBUF);

// The value's digits without leading zeros (at most the last width), shown
// over a blanked field of width (1-80) at position (unless kAtCursor). Returns
// the number of digits, which are left in dbuf for the report.
std::uint16_t SHOWLJ(std::uint32_t value, std::uint16_t width, std::uint16_t position,
                     DigitBuffer& dbuf = DBUF);

}  // namespace console
