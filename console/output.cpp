/*
 * Turns 32-bit values into decimal text and writes it, with cursor moves, to standard output.
 * Digits makes the text, SETCRS sends the move, and everything leaves through SENDIT. None of
 * these functions takes screen_lock, so a thread that shares the screen must hold it from the move
 * to the last byte.
 */
#include "console/output.h"

#include "console/fstat.h"

namespace console {

std::atomic<std::uint16_t> FSTAT{0};
DigitBuffer DBUF;
std::mutex screen_lock;

namespace {

// The last entry only ends the loop in Digits.
constexpr std::uint32_t DTABLE[] = {1000000000u, 100000000u, 10000000u, 1000000u, 100000u,    10000u,
                                    1000u,       100u,       10u,       1u,       0xFFFFFFFFu};

struct Fill {
  char bytes[80];
  constexpr explicit Fill(char c) : bytes{} {
    for (char& b : bytes) b = c;
  }
};
constexpr Fill SPACES{' '};
constexpr Fill BSPACE{'\b'};

// Digits of value by repeated subtraction of the powers of ten; only the
// last width of the ten positions count. Leading zeros become spaces when
// padding, nothing otherwise. Returns the characters produced.
std::uint16_t Digits(std::uint32_t value, std::uint16_t width, bool pad, char* out) {
  std::uint16_t n = 0;
  bool started = false;
  for (int i = 0; DTABLE[i] != 0xFFFFFFFFu; ++i) {
    char d = 0;
    while (value >= DTABLE[i]) {
      value -= DTABLE[i];
      ++d;
    }
    // Skipped positions are still subtracted but do not set started: 1005 in width 2 comes out as
    // a blank and 5.
    if (i + width < 10) continue;
    // The units position yields a digit even for 0, so a value of 0 is visible.
    if (i == 9 || d != 0 || started) {
      out[n++] = static_cast<char>('0' + d);
      started = true;
    } else if (pad) {
      out[n++] = ' ';
    }
  }
  return n;
}

}  // namespace

void SENDIT(const void* bytes, std::uint16_t count) {
  std::uint16_t actual = 0;
  os::DosWrite(os::kStdout, bytes, count, &actual);
  FSTAT.store(actual, std::memory_order_relaxed);
}

void SETCRS(std::uint16_t position) {
  const CursorBytes CBUF = CursorSequence(position);
  SENDIT(CBUF.data(), CBUF.size());
}

void CVTRJ(std::uint32_t value, std::uint16_t width, DigitBuffer& dbuf) { Digits(value, width, true, dbuf); }

void SHOWRJ(std::uint32_t value, std::uint16_t width, std::uint16_t position, DigitBuffer& dbuf) {
  CVTRJ(value, width, dbuf);
  if (position != kAtCursor) SETCRS(position);
  SENDIT(dbuf, width);
}

std::uint16_t SHOWLJ(std::uint32_t value, std::uint16_t width, std::uint16_t position, DigitBuffer& dbuf) {
  if (width == 0) return 0;
  std::uint16_t n = Digits(value, width, false, dbuf);
  if (position != kAtCursor) SETCRS(position);
  // The blanks wipe a longer old number, and as many backspaces lead back to the field's start;
  // the cursor ends just after the digits.
  SENDIT(SPACES.bytes, width);
  SENDIT(BSPACE.bytes, width);
  SENDIT(dbuf, n);
  return n;
}

}  // namespace console
