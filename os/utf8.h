// Well-formed UTF-8, as the key input and the terminal's escaping both
// judge it: no overlong form, no surrogate, nothing beyond U+10FFFF.
#pragma once

#include <cstddef>

namespace os {

struct Utf8Prefix {
  std::size_t length = 0;  // the character's length by its lead byte; 0: the byte starts none
  std::size_t fitted = 0;  // how many of the bytes fit it (length when it is whole)
  char32_t character = 0;  // when whole
};

// The character that the n bytes at p begin (n at least 1).
Utf8Prefix ReadUtf8(const unsigned char* p, std::size_t n);

}  // namespace os
