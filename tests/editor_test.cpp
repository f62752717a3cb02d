// The field editor through scripted key words: the text, length and ending
// key each script leaves, and the bytes it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/editor.h"
#include "tests/support/console_words.h"
#include "tests/support/test_backend.h"

namespace {

using vtest::Ch;
using vtest::kBackspace;
using vtest::kDown;
using vtest::kEnter;
using vtest::kEsc;
using vtest::kPadDown;
using vtest::kPadUp;
using vtest::kUp;

// READTX is fed one flat list of key words, so the words for the text come first and the words of
// `then`, mostly just the ending key, follow them: Typed("abcd", {kEnter}) gives five words.
std::vector<std::uint16_t> Typed(const std::string& text, std::vector<std::uint16_t> then) {
  std::vector<std::uint16_t> keys;
  for (char c : text) keys.push_back(Ch(c));
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

struct Edit {
  const char* name;
  std::string field;  // at its full width
  std::vector<std::uint16_t> keys;
  std::string result;
  // Read from console::HTOTAL. Trailing padding is not counted but inner spaces are: "AB  CDx   "
  // is 10 wide and has length 7.
  std::uint16_t length;
  // Read from console::CHAR: the whole key word that ended the edit, not just its low byte.
  std::uint16_t ending;
};

TEST(Editor, KeyScriptsAndWhatTheyLeave) {
  // The NUL row passes an explicit length of 3, since a string built from the bare literal would
  // end at the NUL. In the code page row 0x00E0 and 0x4BE0 share the low byte 0xE0, and only the
  // first may enter as a letter, so an editor that judged by the low byte alone would fail there.
  const Edit cases[] = {
      {"backspace on empty", "   ", {kBackspace, kEnter}, "   ", 0, kEnter},
      {"typing stops at full width", "   ", Typed("abcd", {kEnter}), "abc", 3, kEnter},
      {"full field takes nothing", "xyz", Typed("q", {kEsc}), "xyz", 3, kEsc},
      {"inner spaces belong to the text", "AB  CD    ", Typed("x", {kEnter}), "AB  CDx   ", 7, kEnter},
      {"backspace only shortens",
       "AB  CD",
       {kBackspace, kBackspace, kBackspace, kEnter},
       "AB    ",
       3,
       kEnter},
      {"backspace then retype", "C", {kBackspace, Ch('d'), Ch('e'), kEnter}, "d", 1, kEnter},
      {"NUL is text", std::string("A\0 ", 3), Typed("b", {kEnter}), std::string("A\0b", 3), 3, kEnter},
      {"Ctrl+H deletes", "ab ", {0x2308, kEnter}, "a  ", 1, kEnter},
      {"Ctrl+Backspace and other keys are ignored",
       "    ",
       {0x0F09, 0x3B00, 0xE00D, 0x4BE0, 0x1E01, 0x0000, 0xFF00, 0x0E7F, 0x0000, Ch('z'), kEsc},
       "z   ",
       1,
       kEsc},
      {"code page 437 letters enter, arrows sharing 0xE0 do not",
       "      ",
       {0x0081, 0x00E0, 0x4BE0, 0x4DE0, 0x00C9, kEnter},
       "\x81\xe0\xc9   ",
       3,
       kEnter},
      {"numeric-pad Up", "ab ", {kPadUp}, "ab ", 2, kPadUp},
      {"numeric-pad Down", "ab ", {kPadDown}, "ab ", 2, kPadDown},
      {"Up", "ab ", {kUp}, "ab ", 2, kUp},
      {"Down", "ab ", {kDown}, "ab ", 2, kDown},
      {"Esc", "ab ", {kEsc}, "ab ", 2, kEsc},
      {"Enter", "ab ", {kEnter}, "ab ", 2, kEnter},
  };
  for (const Edit& c : cases) {
    vtest::TestBackend backend;
    backend.scriptKeys(c.keys);
    // READTX edits the buffer in place, so each row works on a copy at the field's full width.
    std::string field = c.field;
    console::READTX(field.data(), static_cast<std::uint16_t>(field.size()), 0x0C1B);
    EXPECT_EQ(field, c.result) << c.name;
    EXPECT_EQ(console::HTOTAL, c.length) << c.name;
    EXPECT_EQ(console::CHAR, c.ending) << c.name;
  }
}

TEST(Editor, RedrawsAfterEveryChangeAndNothingElse) {
  struct Draw {
    std::string field;
    // Row in the high byte and column in the low byte, both from 0, while the escape sequences
    // count from 1: 0x0A37 is row 10, column 55, and is drawn as 11;56.
    std::uint16_t position;
    std::vector<std::uint16_t> keys;
    // Each redraw is a move to the field's start, the text padded with underscores, then a move to
    // just after the text. With "AB  CD    " at column 28 the cursor goes to 28 + 6 = 34, and
    // after one Backspace to 33. The first redraw comes before any key is read.
    std::string screen;
  };
  const Draw cases[] = {
      // The drive field: "C", Backspace, "d", an ignored letter, Enter.
      {"C",
       0x0A37,
       {kBackspace, Ch('d'), Ch('e'), 0x3B00, kEnter},
       "\x1b[11;56HC\x1b[11;57H"
       "\x1b[11;56H_\x1b[11;56H"
       "\x1b[11;56Hd\x1b[11;57H"},
      // Leaving writes nothing: the rest keeps its underscores.
      {"AB  CD    ",
       0x0C1B,
       {kBackspace, kDown},
       "\x1b[13;28HAB  CD____\x1b[13;34H\x1b[13;28HAB  C_____\x1b[13;33H"},
  };
  for (const Draw& c : cases) {
    vtest::TestBackend backend;
    backend.scriptKeys(c.keys);
    std::string field = c.field;
    console::READTX(field.data(), static_cast<std::uint16_t>(field.size()), c.position);
    // The comparison covers the whole output, so a redraw after an ignored key or on leaving fails
    // it as surely as a missing one.
    EXPECT_EQ(backend.screen(), c.screen);
  }
}

TEST(Editor, WidthZeroReadsNoKey) {
  vtest::TestBackend backend;
  backend.scriptKeys({kDown});
  // Set to a key other than the scripted one, so that finding kUp afterwards shows that READTX
  // stored no key.
  console::CHAR = kUp;
  char field = ' ';
  console::READTX(&field, 0, 0x0C1B);
  EXPECT_EQ(console::CHAR, kUp);
  EXPECT_EQ(backend.screen(), "");
  EXPECT_EQ(console::READIT(), kDown) << "the key is still there";
}

}  // namespace
