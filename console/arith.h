// The 32-by-16-bit arithmetic the figures are computed with.
#pragma once

#include "os/os.h"

namespace console {

using os::ULONG;
using os::USHORT;

struct QuotientRemainder {
  ULONG quotient;
  USHORT remainder;
};

// Value divided by a 16-bit divisor, high half first; a divisor of 0 gives
// the all-ones quotient.
QuotientRemainder DIVLW(ULONG value, USHORT divisor);

// Value times a 16-bit factor; a product beyond 32 bits keeps its low 32.
ULONG MULLW(ULONG value, USHORT factor);

// Divided by 10, plus 1 when the remainder is 5 or more.
ULONG RoundedTenth(ULONG value);

}  // namespace console
