#include "os/cp437.h"

#include <algorithm>
#include <mutex>

#include "os/console.h"

namespace os {

namespace {

struct Glyph {
  char32_t character;
  unsigned char byte;
};

// Ordered by character, for a binary search.
Glyph glyphs[0x80];
std::size_t glyph_count = 0;
std::once_flag built;

// The one character of a glyph the console writes (at most three bytes of
// well-formed UTF-8); 0 when there is not exactly one.
char32_t Decode(const unsigned char* s, std::size_t n) {
  if (n == 2 && (s[0] & 0xE0) == 0xC0) return char32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
  if (n == 3 && (s[0] & 0xF0) == 0xE0)
    return char32_t(s[0] & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
  return 0;  // a glyph the conversion could not give, shown as ASCII
}

void Build() {
  ConsoleInit();
  for (unsigned b = 0x80; b < 0x100; ++b) {
    const unsigned char in = static_cast<unsigned char>(b);
    unsigned char out[ConsoleMaxOut(1)];
    std::size_t n = ConsoleConvert(&in, 1, reinterpret_cast<char*>(out));
    char32_t c = Decode(out, n);
    if (c != 0) glyphs[glyph_count++] = {c, in};
  }
  // Two bytes with one glyph: the lower one is typed.
  std::stable_sort(glyphs, glyphs + glyph_count,
                   [](const Glyph& a, const Glyph& b) { return a.character < b.character; });
}

}  // namespace

unsigned char Cp437Byte(char32_t character) {
  std::call_once(built, Build);
  const Glyph* begin = glyphs;
  const Glyph* end = glyphs + glyph_count;
  const Glyph* g = std::lower_bound(begin, end, character,
                                    [](const Glyph& a, char32_t c) { return a.character < c; });
  return g != end && g->character == character ? g->byte : 0;
}

}  // namespace os
