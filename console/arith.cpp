#include "console/arith.h"

namespace console {

QuotientRemainder DIVLW(ULONG value, USHORT divisor) {
  if (divisor == 0) return QuotientRemainder{0xFFFFFFFFu, 0};
  // Long division in two steps, as a 32/16 divide instruction must do it.
  ULONG high = (value >> 16) / divisor;
  ULONG carry = (value >> 16) % divisor;
  ULONG low_part = (carry << 16) | (value & 0xFFFFu);
  ULONG low = low_part / divisor;
  return QuotientRemainder{(high << 16) | low, static_cast<USHORT>(low_part % divisor)};
}

ULONG MULLW(ULONG value, USHORT factor) { return static_cast<ULONG>(value * static_cast<ULONG>(factor)); }

ULONG RoundedTenth(ULONG value) {
  QuotientRemainder qr = DIVLW(value, 10);
  return qr.quotient + (qr.remainder >= 5 ? 1u : 0u);
}

}  // namespace console
