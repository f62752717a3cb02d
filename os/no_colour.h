// Drawing without colour for those who ask for it (NO_COLOR): the colour
// sequences keep what is not a colour (reset, bold), the rest of the screen
// passes unchanged.
#pragma once

#include <cstddef>

namespace os {

// The start of a sequence that a write ended inside, held until the rest
// comes.
struct ColourCut {
  static constexpr std::size_t kHeld = 32;
  unsigned char held[kHeld];
  std::size_t count = 0;
};

// Copies n bytes into out (room for n + ColourCut::kHeld) with the colour
// parameters (30-39, 40-49, 90-97, 100-107) left out of every SGR sequence;
// a sequence that had only colours is left out whole, since an empty one
// would reset bold. Returns the length written.
std::size_t DropColours(ColourCut& cut, const unsigned char* in, std::size_t n, unsigned char* out);

}  // namespace os
