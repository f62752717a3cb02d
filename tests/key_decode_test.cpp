// Terminal bytes into key words: single answers of the decoder, characters
// typed beyond ASCII, and whole streams arriving in pieces as reads deliver
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "os/console.h"
#include "os/cp437.h"
#include "os/key_decode.h"
#include "tests/support/console_words.h"

namespace {

using os::Decoded;

using vtest::kBackspace;
using vtest::kDown;
using vtest::kEnter;
using vtest::kEsc;
using vtest::kUp;
constexpr std::uint16_t kOther = 0xFF00;  // a sequence with no use here
constexpr std::uint16_t kNoUse = 0x0000;  // bytes of no character
constexpr std::uint16_t kLacking = os::kKeyNotInCodePage;

struct One {
  const char* bytes;
  bool ended;
  Decoded answer;
  std::uint16_t word;
  std::size_t used;
};

template <std::size_t N>
void ExpectFirstKeys(const One (&cases)[N], os::CodePageByte page) {
  for (const One& c : cases) {
    std::string bytes = c.bytes;
    std::uint16_t word = 0;
    std::size_t used = 0;
    Decoded answer = os::DecodeKey(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                   c.ended, &word, &used, page);
    EXPECT_EQ(answer, c.answer) << testing::PrintToString(bytes) << " ended " << c.ended;
    if (answer != Decoded::kKey || c.answer != Decoded::kKey) continue;
    EXPECT_EQ(word, c.word) << testing::PrintToString(bytes);
    EXPECT_EQ(used, c.used) << testing::PrintToString(bytes);
  }
}

TEST(KeyDecode, FirstKeyOfTheBytes) {
  const One cases[] = {
      {"", true, Decoded::kNothing, 0, 0},
      {"\r", false, Decoded::kKey, kEnter, 1},
      {"\n", false, Decoded::kKey, kEnter, 1},
      {"\x7f", false, Decoded::kKey, kBackspace, 1},
      {"\x08", false, Decoded::kKey, kBackspace, 1},
      {"a", false, Decoded::kKey, 0x1E61, 1},
      {"A", false, Decoded::kKey, 0x1E41, 1},
      {"1", false, Decoded::kKey, 0x0231, 1},
      {"!", false, Decoded::kKey, 0x0221, 1},
      {" ", false, Decoded::kKey, 0x3920, 1},
      {"\\", false, Decoded::kKey, 0x2B5C, 1},
      {"/", false, Decoded::kKey, 0x352F, 1},
      {"~", false, Decoded::kKey, 0x297E, 1},
      {"\t", false, Decoded::kKey, 0x0F09, 1},
      {"\x01", false, Decoded::kKey, 0x1E01, 1},  // Ctrl+A
      {"\x04", false, Decoded::kKey, 0x2004, 1},  // Ctrl+D is a key, not the end
      // Esc alone only once nothing more can come.
      {"\x1b", false, Decoded::kMore, 0, 0},
      {"\x1b", true, Decoded::kKey, kEsc, 1},
      {"\x1b\x1b", false, Decoded::kKey, kEsc, 1},
      {"\x1b\r", false, Decoded::kKey, kEsc, 1},
      {"\x1b[A", false, Decoded::kKey, kUp, 3},
      {"\x1bOA", false, Decoded::kKey, kUp, 3},
      {"\x1b[B", false, Decoded::kKey, kDown, 3},
      {"\x1bOB", false, Decoded::kKey, kDown, 3},
      {"\x1b[3~", false, Decoded::kKey, 0x53E0, 4},   // Delete
      {"\x1b[H", false, Decoded::kKey, 0x47E0, 3},    // Home
      {"\x1bOP", false, Decoded::kKey, 0x3B00, 3},    // F1
      {"\x1b[24~", false, Decoded::kKey, 0x8600, 5},  // F12
      // Taken whole, none of their bytes a character.
      {"\x1b[1;5A", false, Decoded::kKey, kOther, 6},  // Ctrl+Up is no Up
      {"\x1b[200~", false, Decoded::kKey, kOther, 6},  // paste begins
      {"\x1b[<0;10;5M", false, Decoded::kKey, kOther, 10},
      {"\x1b[M !!", false, Decoded::kKey, kOther, 6},  // X10 mouse: three raw bytes
      {"\x1b[M !", false, Decoded::kMore, 0, 0},
      {"\x1b[M !", true, Decoded::kKey, kOther, 5},
      {"\x1b[12", false, Decoded::kMore, 0, 0},
      {"\x1b[12", true, Decoded::kKey, kOther, 4},
      {"\x1b[", true, Decoded::kKey, kOther, 2},
      {"\x1bO", true, Decoded::kKey, kOther, 2},
      {"\x1b[1\r", false, Decoded::kKey, kOther, 3},  // broken off: the Enter stays
      {"\x1bx", false, Decoded::kKey, 0x2D00, 2},     // Alt+X
      // Bytes beyond ASCII with no code page to hand: no character enters.
      {"\xc3\xa9", false, Decoded::kKey, os::kKeyNotInCodePage, 2},
      {"\x80", false, Decoded::kKey, kNoUse, 1},
  };
  ExpectFirstKeys(cases, nullptr);
}

// Characters typed beyond ASCII, decoded with the keyboard's code page:
// each one the code page has is its byte with scan code 0; one it lacks is
// a key of its own that enters nothing; bytes of no well-formed character
// stand alone.
TEST(KeyDecode, CharactersBeyondAscii) {
  const One cases[] = {
      {"\xc3\xa9", false, Decoded::kKey, 0x0082, 2},      // é
      {"\xc3\xbc", false, Decoded::kKey, 0x0081, 2},      // ü
      {"\xc3\x9c", false, Decoded::kKey, 0x009A, 2},      // Ü
      {"\xc3\xb1", false, Decoded::kKey, 0x00A4, 2},      // ñ
      {"\xc3\x9f", false, Decoded::kKey, 0x00E1, 2},      // ß
      {"\xc2\xa3", false, Decoded::kKey, 0x009C, 2},      // £
      {"\xc2\xbd", false, Decoded::kKey, 0x00AB, 2},      // ½
      {"\xe2\x94\x80", false, Decoded::kKey, 0x00C4, 3},  // ─
      {"\xe2\x95\x94", false, Decoded::kKey, 0x00C9, 3},  // ╔
      {"\xe2\x96\x88", false, Decoded::kKey, 0x00DB, 3},  // █
      {"\xcf\x80", false, Decoded::kKey, 0x00E3, 2},      // π
      {"\xc2\xa0", false, Decoded::kKey, 0x00FF, 2},      // no-break space
      {"\xc3\xa9x", false, Decoded::kKey, 0x0082, 2},     // the next key stays
      // Characters the code page lacks.
      {"\xe2\x82\xac", false, Decoded::kKey, kLacking, 3},  // €
      {"\xf0\x9f\x98\x80", false, Decoded::kKey, kLacking, 4},
      {"\xc5\x93", false, Decoded::kKey, kLacking, 2},      // œ
      {"\xe2\x98\xba", false, Decoded::kKey, kLacking, 3},  // ☺: the screen shows byte 1 as itself
      // Split reads: the rest may still come.
      {"\xc3", false, Decoded::kMore, 0, 0},
      {"\xe2\x94", false, Decoded::kMore, 0, 0},
      {"\xf0\x9f\x98", false, Decoded::kMore, 0, 0},
      {"\xe2\x94", true, Decoded::kKey, kNoUse, 2},
      {"\xf0\x9f\x98", true, Decoded::kKey, kNoUse, 3},
      // Malformed: the lead and what fitted it, then the rest on its own.
      {"\xc3"
       "A",
       false, Decoded::kKey, kNoUse, 1},
      {"\xe2\x94"
       "A",
       false, Decoded::kKey, kNoUse, 2},
      {"\xe2\xc3\xa9", false, Decoded::kKey, kNoUse, 1},
      {"\x80", false, Decoded::kKey, kNoUse, 1},
      {"\xbf\xbf", false, Decoded::kKey, kNoUse, 1},
      {"\xff", false, Decoded::kKey, kNoUse, 1},
      {"\xc0\x80", false, Decoded::kKey, kNoUse, 1},          // overlong NUL
      {"\xc1\xa9", false, Decoded::kKey, kNoUse, 1},          // overlong 'i'
      {"\xe0\x80\x80", false, Decoded::kKey, kNoUse, 1},      // overlong
      {"\xed\xa0\x80", false, Decoded::kKey, kNoUse, 1},      // a surrogate
      {"\xf4\x90\x80\x80", false, Decoded::kKey, kNoUse, 1},  // beyond U+10FFFF
      {"\xf5\x80\x80\x80", false, Decoded::kKey, kNoUse, 1},
  };
  ExpectFirstKeys(cases, os::Cp437Byte);
}

// What is typed comes back as the same glyph on the screen: every byte
// from 0x80 up, converted as the console shows it and decoded as typed.
TEST(KeyDecode, EveryGlyphTypedIsItsOwnByte) {
  for (unsigned b = 0x80; b < 0x100; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    char glyph[os::ConsoleMaxOut(1)];
    std::size_t length = os::ConsoleConvert(&byte, 1, glyph);
    std::uint16_t word = 0;
    std::size_t used = 0;
    Decoded answer = os::DecodeKey(reinterpret_cast<const unsigned char*>(glyph), length, true, &word, &used,
                                   os::Cp437Byte);
    EXPECT_EQ(answer, Decoded::kKey) << b;
    EXPECT_EQ(word, b) << std::hex << b;
    EXPECT_EQ(used, length) << std::hex << b;
  }
  EXPECT_EQ(os::Cp437Byte(U'A'), 0) << "ASCII is no byte beyond it";
  EXPECT_EQ(os::Cp437Byte(U'\u20AC'), 0);
}

// The keys of a stream that arrives in the given pieces, decoded as the
// keyboard does: a key that needs more waits for the next piece, and the
// wait ends when there is none.
std::vector<std::uint16_t> Keys(const std::vector<std::string>& pieces) {
  // The keyboard's own code page.
  std::vector<std::uint16_t> keys;
  std::string pending;
  std::size_t next = 0;
  for (;;) {
    bool ended = next == pieces.size();
    std::uint16_t word = 0;
    std::size_t used = 0;
    Decoded d = os::DecodeKey(reinterpret_cast<const unsigned char*>(pending.data()), pending.size(), ended,
                              &word, &used, os::Cp437Byte);
    if (d == Decoded::kKey) {
      keys.push_back(word);
      pending.erase(0, used);
    } else if (ended) {
      return keys;
    } else {
      pending += pieces[next++];
    }
  }
}

TEST(KeyDecode, StreamsInPieces) {
  struct Stream {
    std::vector<std::string> pieces;
    std::vector<std::uint16_t> keys;
  };
  const Stream cases[] = {
      {{"\x1b[", "A"}, {kUp}},
      {{"\x1b", "[B"}, {kDown}},
      {{"\x1b", "O", "A"}, {kUp}},
      {{"ab\x1b"}, {0x1E61, 0x3062, kEsc}},
      {{"\r\x1b"}, {kEnter, kEsc}},
      {{"\xe2\x82", "\xac", "x"}, {kLacking, 0x2D78}},
      // Characters split between reads, as a terminal may send them.
      {{"M\xc3", "\xbcller"}, {0x324D, 0x0081, 0x266C, 0x266C, 0x1265, 0x1372}},
      {{"\xe2", "\x94", "\x80\r"}, {0x00C4, kEnter}},
      {{"\xf0\x9f", "\x98", "\x80", "a"}, {kLacking, 0x1E61}},
      {{"\x1b[20", "0~hi\x1b[201~"}, {kOther, 0x2368, 0x1769, kOther}},
      {{"\x1b[<0;1", "0;5m\r"}, {kOther, kEnter}},
  };
  for (const Stream& c : cases) EXPECT_EQ(Keys(c.pieces), c.keys) << testing::PrintToString(c.pieces);
}

// The keys of a stream read through a buffer of `size` bytes, as the
// keyboard reads: a full buffer or the last piece ends the wait, and a
// sequence left open is dropped as its rest comes.
std::vector<std::uint16_t> KeysThrough(std::size_t size, const std::vector<std::string>& pieces) {
  std::vector<std::uint16_t> keys;
  std::string pending, piece;
  std::size_t next = 0;
  os::OpenSequence open = os::OpenSequence::kNone;
  for (;;) {
    bool no_more = next == pieces.size() && piece.empty();
    std::uint16_t word = 0;
    std::size_t used = 0;
    Decoded d = os::DecodeKey(reinterpret_cast<const unsigned char*>(pending.data()), pending.size(),
                              no_more || pending.size() == size, &word, &used, os::Cp437Byte, &open);
    if (d == Decoded::kKey) {
      if (word != kOther) keys.push_back(word);
      pending.erase(0, used);
    } else if (no_more) {
      return keys;
    } else if (piece.empty()) {
      piece = pieces[next++];
    } else {
      std::size_t take = std::min(size - pending.size(), piece.size());
      pending += piece.substr(0, take);
      piece.erase(0, take);
    }
  }
}

// What a terminal sends unasked (a title, a status string, a long report)
// is dropped whole, however it is split and however long it is; only the
// keys around it reach the fields. Sequences of no use are left out of
// the keys listed.
TEST(KeyDecode, StringsAndLongSequencesLeaveNoTrace) {
  const std::string long_csi = "\x1b[" + [] {
    std::string p;
    for (int i = 0; i < 200; ++i) p += "1;";
    return p;
  }() + "Ax";
  const std::string long_osc = "\x1b]0;" + std::string(5000, 't') + "\x07y";
  struct Stream {
    std::vector<std::string> pieces;
    std::vector<std::uint16_t> keys;
  };
  const Stream cases[] = {
      {{"\x1b]0;title\x07x"}, {0x2D78}},
      {{"\x1b]0;ti", "tle\x1b\\x"}, {0x2D78}},
      {{"\x1b]0;title\x1b", "\\x"}, {0x2D78}},
      {{"\x1bP1$r0m\x1b\\x"}, {0x2D78}},
      {{"\x1b_app\x07still\x1b\\x"}, {0x2D78}},  // BEL ends only an OSC
      {{"\x1b^pm\x1b\\\x1bXsos\x1b\\x"}, {0x2D78}},
      {{"\x1b]0;cut\x1b[A"}, {kUp}},  // an Esc that begins no ST ends the string
      {{"\x1b]", ""}, {0x1B00}},      // Alt+] alone
      {{long_csi}, {0x2D78}},
      {{long_osc}, {0x1579}},
      {{long_osc.substr(0, 70), long_osc.substr(70)}, {0x1579}},
      {{"\x1b]0;" + std::string(60, 't') + "\x1b", "\\x"}, {0x2D78}},
      {{"\x1b[" + std::string(100, '1'), "\x1bx"}, {0x2D00}},  // broken off by Alt+x
  };
  for (const Stream& c : cases)
    for (std::size_t size : {std::size_t{64}, std::size_t{4096}})
      EXPECT_EQ(KeysThrough(size, c.pieces), c.keys) << testing::PrintToString(c.pieces) << " size " << size;
}

}  // namespace
