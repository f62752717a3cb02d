/*
 * Unsigned 32-bit division and multiplication by 16-bit operands, with a rounding tenth built on
 * the division.
 */
#include "console/arith.h"

namespace console {

QuotientRemainder DIVLW(std::uint32_t value, std::uint16_t divisor) {
  if (divisor == 0) return QuotientRemainder{0xFFFFFFFFu, 0};
  // Long division in two steps, as a 32/16 divide instruction must do it.
  std::uint32_t high = (value >> 16) / divisor;
  std::uint32_t carry = (value >> 16) % divisor;
  // The carry is below the divisor, so this step's quotient fits 16 bits: 1,000,000 by 10 gives
  // high 1, carry 5, then 344,640 / 10 = 34,464, together 100,000.
  std::uint32_t low_part = (carry << 16) | (value & 0xFFFFu);
  std::uint32_t low = low_part / divisor;
  return QuotientRemainder{(high << 16) | low, static_cast<std::uint16_t>(low_part % divisor)};
}

std::uint32_t MULLW(std::uint32_t value, std::uint16_t factor) {
  return static_cast<std::uint32_t>(value * static_cast<std::uint32_t>(factor));
}

std::uint32_t RoundedTenth(std::uint32_t value) {
  QuotientRemainder qr = DIVLW(value, 10);
  return qr.quotient + (qr.remainder >= 5 ? 1u : 0u);
}

}  // namespace console
