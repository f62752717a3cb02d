// The screen templates as rows of items, turned into their bytes when the
// program is compiled. The rows are written with the box-drawing glyphs
// themselves, so that a row of code reads like the screen it draws; each
// glyph becomes its one code page 437 byte.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace console::rows {

// The glyphs the templates use and their code page 437 bytes.
struct GLYPH {
  std::string_view utf8;
  unsigned char cp437;
};

inline constexpr GLYPH GLYPHS[] = {
    {"╔", 0xC9}, {"╗", 0xBB}, {"╚", 0xC8}, {"╝", 0xBC}, {"═", 0xCD}, {"╦", 0xCB},
    {"╩", 0xCA}, {"╠", 0xCC}, {"╣", 0xB9}, {"╬", 0xCE}, {"│", 0xB3}, {"─", 0xC4},
};

// Colours, named by what they paint.
inline constexpr std::string_view WHTBLK = "\x1b[0;40;37m";   // white on black
inline constexpr std::string_view FRAME = "\x1b[33;41;1m";    // outer frame
inline constexpr std::string_view FIELD0 = "\x1b[0;36;44m";   // the field of ╬
inline constexpr std::string_view FIELD = "\x1b[36;44m";
inline constexpr std::string_view SHADE0 = "\x1b[0;30;40;1m"; // shadows
inline constexpr std::string_view SHADE = "\x1b[30;40;1m";
inline constexpr std::string_view BOX = "\x1b[0;30;47m";      // boxes
inline constexpr std::string_view CLS = "\x1b[2J";
inline constexpr std::string_view RESET = "\x1b[0m";

// One item of a row: a text written `times` times.
struct ITEM {
  std::string_view text;
  unsigned short times = 1;
};

// One line of a table: the cursor sequence of row;col (counted from 1),
// then the items. Rows row to last, in that direction, each repeat the
// line with its own cursor sequence; row 0 writes no cursor sequence.
struct LINE {
  int row;
  int col;
  std::span<const ITEM> items;
  int last = 0;
};

// Not constexpr: a glyph missing from GLYPHS stops the compilation here.
unsigned char NotAGlyph();

class OUT {
 public:
  constexpr explicit OUT(char* bytes) : bytes_(bytes) {}
  constexpr std::size_t count() const { return n_; }

  constexpr void put(char c) {
    if (bytes_ != nullptr) bytes_[n_] = c;
    ++n_;
  }

  constexpr void text(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
      auto c = static_cast<unsigned char>(s[i]);
      if (c < 0x80) {
        put(s[i]);
        ++i;
        continue;
      }
      std::size_t found = 0;
      for (const GLYPH& g : GLYPHS) {
        if (s.substr(i, g.utf8.size()) == g.utf8) {
          put(static_cast<char>(g.cp437));
          found = g.utf8.size();
          break;
        }
      }
      if (found == 0) put(static_cast<char>(NotAGlyph()));
      i += found == 0 ? 1 : found;
    }
  }

  constexpr void number(int v) {
    if (v >= 10) number(v / 10);
    put(static_cast<char>('0' + v % 10));
  }

  // "ESC[row;colH", digits without leading zeros as the tables give them.
  constexpr void at(int row, int col) {
    text("\x1b[");
    number(row);
    put(';');
    number(col);
    put('H');
  }

  constexpr void line(const LINE& l) {
    int last = l.last == 0 ? l.row : l.last;
    int step = last >= l.row ? 1 : -1;
    for (int r = l.row;; r += step) {
      if (r != 0) at(r, l.col);
      for (const ITEM& item : l.items)
        for (unsigned short t = 0; t < item.times; ++t) text(item.text);
      if (r == last) break;
    }
  }

 private:
  char* bytes_;
  std::size_t n_ = 0;
};

constexpr std::size_t Size(std::span<const LINE> lines) {
  OUT out(nullptr);
  for (const LINE& l : lines) out.line(l);
  return out.count();
}

template <std::size_t N>
constexpr std::array<char, N> Build(std::span<const LINE> lines) {
  std::array<char, N> bytes{};
  OUT out(bytes.data());
  for (const LINE& l : lines) out.line(l);
  return bytes;
}

}  // namespace console::rows
