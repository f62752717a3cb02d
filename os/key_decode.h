// The bytes a terminal sends for the keys, turned into the keyboard
// subsystem's key words (scan code in the high byte, character in the low
// byte). Pure: the caller owns the bytes, the reading and the wait that
// tells a lone Esc from the start of a sequence.
#pragma once

#include <cstddef>

#include "os/os.h"

namespace os {

enum class Decoded {
  kNothing,  // no bytes
  kMore,     // the bytes begin a key that is not complete yet
  kKey,      // one key: its word and the bytes it took
};

// Decodes the first key of count bytes. `ended` says that no byte follows
// these (end of input, or the wait for the rest of a sequence is over): an
// Esc that starts nothing more is then the Esc key, and a sequence cut
// short is taken whole as a key of its own. With `ended` the answer is
// never kMore.
Decoded DecodeKey(const unsigned char* bytes, std::size_t count, bool ended, USHORT* word,
                  std::size_t* used);

}  // namespace os
