#include "os/cp437.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "os/utf8.h"

namespace os {

namespace {

// Laid out by hand: sixteen glyphs a row, as the code page is drawn.
// clang-format off
// The glyphs of 0x80 to 0xFF, sixteen to a row; 0xFF is the no-break
// space.
constexpr char16_t kHigh[0x80] = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',  // 0x80
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',  // 0x90
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',  // 0xA0
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',  // 0xB0
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',  // 0xC0
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',  // 0xD0
    u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',  // 0xE0
    u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0',  // 0xF0
};
// clang-format on

constexpr char32_t CharacterOf(unsigned b) { return b < 0x80 ? char32_t{b} : char32_t{kHigh[b - 0x80]}; }

// Each byte's glyph as UTF-8, up to three bytes in a word of four, which
// the conversion stores whole and advances by its length: one store per
// byte, no branch.
struct Utf8Glyphs {
  alignas(4) unsigned char bytes[0x100][4];
  unsigned char length[0x100];
};

constexpr Utf8Glyphs MakeUtf8Glyphs() {
  Utf8Glyphs g{};
  for (unsigned b = 0; b < 0x100; ++b) {
    char32_t c = CharacterOf(b);
    unsigned char* u = g.bytes[b];
    if (c < 0x80) {
      u[0] = static_cast<unsigned char>(c);
      g.length[b] = 1;
    } else if (c < 0x800) {
      u[0] = static_cast<unsigned char>(0xC0 | c >> 6);
      u[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      g.length[b] = 2;
    } else {
      u[0] = static_cast<unsigned char>(0xE0 | c >> 12);
      u[1] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
      u[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      g.length[b] = 3;
    }
  }
  return g;
}
constexpr Utf8Glyphs kUtf8 = MakeUtf8Glyphs();

// The glyphs above ASCII ordered by character, for a binary search.
struct Glyph {
  char32_t character;
  unsigned char byte;
};
struct GlyphsByCharacter {
  Glyph glyphs[0x80];
};

constexpr GlyphsByCharacter MakeGlyphsByCharacter() {
  GlyphsByCharacter t{};
  for (unsigned i = 0; i < 0x80; ++i) {
    Glyph g{kHigh[i], static_cast<unsigned char>(0x80 + i)};
    unsigned j = i;
    for (; j > 0 && t.glyphs[j - 1].character > g.character; --j) t.glyphs[j] = t.glyphs[j - 1];
    t.glyphs[j] = g;
  }
  return t;
}
constexpr GlyphsByCharacter kByCharacter = MakeGlyphsByCharacter();

// Typed text goes back to the byte it came from only if no two bytes share
// a glyph and none of them is ASCII.
constexpr bool EachGlyphItsOwn() {
  if (kByCharacter.glyphs[0].character < 0x80) return false;
  for (unsigned i = 1; i < 0x80; ++i)
    if (kByCharacter.glyphs[i - 1].character >= kByCharacter.glyphs[i].character) return false;
  return true;
}
static_assert(EachGlyphItsOwn(), "every byte above ASCII has a glyph of its own beyond ASCII");

}  // namespace

char32_t Cp437Character(unsigned char b) { return CharacterOf(b); }

unsigned char Cp437Byte(char32_t character) {
  const Glyph* begin = kByCharacter.glyphs;
  const Glyph* end = begin + 0x80;
  const Glyph* g =
      std::lower_bound(begin, end, character, [](const Glyph& a, char32_t c) { return a.character < c; });
  return g != end && g->character == character ? g->byte : 0;
}

std::size_t Cp437ToUtf8(const unsigned char* in, std::size_t n, char* out) {
  const unsigned char* __restrict src = in;
  char* __restrict o = out;
  std::size_t i = 0;
  // Every byte but the last may store a whole word: the output before it
  // is at most 3 bytes per input byte, so the word stays inside 3 * n. The
  // lengths of four bytes are summed ahead so the stores do not wait on
  // each other.
  for (; i + 4 < n; i += 4) {
    unsigned a = src[i], b = src[i + 1], c = src[i + 2], d = src[i + 3];
    std::size_t la = kUtf8.length[a], lb = kUtf8.length[b], lc = kUtf8.length[c];
    std::memcpy(o, kUtf8.bytes[a], 4);
    std::memcpy(o + la, kUtf8.bytes[b], 4);
    std::memcpy(o + la + lb, kUtf8.bytes[c], 4);
    std::memcpy(o + la + lb + lc, kUtf8.bytes[d], 4);
    o += la + lb + lc + kUtf8.length[d];
  }
  for (; i < n; ++i) {
    std::memcpy(o, kUtf8.bytes[src[i]], kUtf8.length[src[i]]);
    o += kUtf8.length[src[i]];
  }
  return static_cast<std::size_t>(o - out);
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out(Cp437Utf8Max(cp437.size()), '\0');
  out.resize(Cp437ToUtf8(reinterpret_cast<const unsigned char*>(cp437.data()), cp437.size(), out.data()));
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  for (std::size_t i = 0; i < utf8.size();) {
    if (p[i] < 0x80) {
      out += static_cast<char>(p[i++]);
      continue;
    }
    Utf8Prefix u = ReadUtf8(p + i, utf8.size() - i);
    if (u.length == 0 || u.fitted != u.length) {
      out += '?';  // not the text this takes
      ++i;
      continue;
    }
    i += u.length;
    if (unsigned char b = Cp437Byte(u.character); b != 0) {
      out += static_cast<char>(b);
      continue;
    }
    char escape[12];
    std::snprintf(escape, sizeof escape, u.character > 0xFFFF ? "\\U%08x" : "\\u%04x",
                  static_cast<unsigned>(u.character));
    out += escape;
  }
  return out;
}

}  // namespace os
