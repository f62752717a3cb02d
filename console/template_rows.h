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
struct Glyph {
  std::string_view utf8;
  unsigned char cp437;
};

inline constexpr Glyph kGlyphs[] = {
    {"╔", 0xC9}, {"╗", 0xBB}, {"╚", 0xC8}, {"╝", 0xBC}, {"═", 0xCD}, {"╦", 0xCB},
    {"╩", 0xCA}, {"╠", 0xCC}, {"╣", 0xB9}, {"╬", 0xCE}, {"│", 0xB3}, {"─", 0xC4},
};

// Colours, named by what they paint.
inline constexpr std::string_view kWhiteOnBlack = "\x1b[0;40;37m";  // white on black
inline constexpr std::string_view kFrame = "\x1b[33;41;1m";         // outer frame
inline constexpr std::string_view kFieldReset = "\x1b[0;36;44m";    // the field of ╬
inline constexpr std::string_view kField = "\x1b[36;44m";
inline constexpr std::string_view kShadeReset = "\x1b[0;30;40;1m";  // shadows
inline constexpr std::string_view kShade = "\x1b[30;40;1m";
inline constexpr std::string_view kBox = "\x1b[0;30;47m";  // boxes
inline constexpr std::string_view kClear = "\x1b[2J";
inline constexpr std::string_view kReset = "\x1b[0m";

// One item of a row: a text written `times` times.
struct Item {
  std::string_view text;
  unsigned short times = 1;
};

// One line of a table: the cursor sequence of row;col (counted from 1),
// then the items. Rows row to last, in that direction, each repeat the
// line with its own cursor sequence; row 0 writes no cursor sequence.
struct Line {
  int row;
  int col;
  std::span<const Item> items;
  int last = 0;
};

// Not constexpr: a glyph missing from kGlyphs stops the compilation here.
unsigned char NotAGlyph();

class Writer {
 public:
  // The longest item text, in code page 437 bytes (a longer one does not
  // compile: the write past `once` is no constant expression).
  static constexpr std::size_t kItemMax = 80;

  constexpr explicit Writer(char* bytes) : bytes_(bytes) {}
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
      for (const Glyph& g : kGlyphs) {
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

  // The item's bytes once, then copied: a glyph is looked up once per
  // item, not once per repetition, which keeps the compile-time build
  // within every compiler's default evaluation limit.
  constexpr void repeat(const Item& item) {
    char once[kItemMax] = {};
    Writer encode(once);
    encode.text(item.text);
    for (unsigned short t = 0; t < item.times; ++t)
      for (std::size_t i = 0; i < encode.count(); ++i) put(once[i]);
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

  constexpr void line(const Line& l) {
    int last = l.last == 0 ? l.row : l.last;
    int step = last >= l.row ? 1 : -1;
    for (int r = l.row;; r += step) {
      if (r != 0) at(r, l.col);
      for (const Item& item : l.items) repeat(item);
      if (r == last) break;
    }
  }

 private:
  char* bytes_;
  std::size_t n_ = 0;
};

constexpr std::size_t Size(std::span<const Line> lines) {
  Writer out(nullptr);
  for (const Line& l : lines) out.line(l);
  return out.count();
}

template <std::size_t N>
constexpr std::array<char, N> Build(std::span<const Line> lines) {
  std::array<char, N> bytes{};
  Writer out(bytes.data());
  for (const Line& l : lines) out.line(l);
  return bytes;
}

}  // namespace console::rows
