#include "console/arith.h"

namespace console {

QUOREM DIVLW(ULONG value, USHORT divisor) {
  if (divisor == 0) return QUOREM{0xFFFFFFFFu, 0};
  // Long division in two steps, as a 32/16 divide instruction must do it.
  ULONG high = (value >> 16) / divisor;
  ULONG carry = (value >> 16) % divisor;
  ULONG low_part = (carry << 16) | (value & 0xFFFFu);
  ULONG low = low_part / divisor;
  return QUOREM{(high << 16) | low, static_cast<USHORT>(low_part % divisor)};
}

ULONG MULLW(ULONG value, USHORT factor) { return static_cast<ULONG>(value * static_cast<ULONG>(factor)); }

ULONG ROUND(ULONG value) {
  QUOREM qr = DIVLW(value, 10);
  return qr.quotient + (qr.remainder >= 5 ? 1u : 0u);
}

}  // namespace console
