// The 32-by-16-bit arithmetic the figures are computed with.
#pragma once

#include "os/os.h"

namespace console {

struct QuotientRemainder {
  std::uint32_t quotient;
  std::uint16_t remainder;
};

// Value divided by a 16-bit divisor, high half first; a divisor of 0 gives
// the all-ones quotient.
QuotientRemainder DIVLW(std::uint32_t value, std::uint16_t divisor);

// Value times a 16-bit factor; a product beyond 32 bits keeps its low 32.
std::uint32_t MULLW(std::uint32_t value, std::uint16_t factor);

// Divided by 10, plus 1 when the remainder is 5 or more.
std::uint32_t RoundedTenth(std::uint32_t value);

}  // namespace console
