#include "os/key_decode.h"

#include "os/utf8.h"

namespace os {

namespace {

constexpr unsigned char kEscByte = 0x1B;
constexpr std::uint16_t kEsc = 0x011B;
constexpr std::uint16_t kEnter = 0x1C0D;
constexpr std::uint16_t kBackspace = 0x0E08;
constexpr std::uint16_t kTab = 0x0F09;
constexpr std::uint16_t kOtherSequence = 0xFF00;   // a key the program has no use for
constexpr std::uint16_t kOtherCharacter = 0x0000;  // bytes of no character

// The US layout: each row of keys from its first scan code, unshifted and
// shifted.
struct KeyRow {
  unsigned char scan;
  const char* plain;
  const char* shifted;
};
constexpr KeyRow kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
};

// The key word of every ASCII byte. A control byte takes the scan code of
// the key that gives it with Ctrl (Ctrl+A is 0x1E01); the keys a terminal
// sends as control bytes of their own come last and take their PC words.
constexpr std::uint16_t Word(int scan, int character) {
  return static_cast<std::uint16_t>(scan << 8 | character);
}

struct AsciiWords {
  std::uint16_t word[128];
  constexpr AsciiWords() : word{} {
    for (const KeyRow& row : kRows) {
      for (int i = 0; row.plain[i]; ++i) {
        const char* const both[] = {row.plain, row.shifted};
        for (const char* chars : both) {
          int c = static_cast<unsigned char>(chars[i]);
          word[c] = Word(row.scan + i, c);
          if (c >= 0x40 && c <= 0x5F && word[c - 0x40] == 0) word[c - 0x40] = Word(row.scan + i, c - 0x40);
        }
      }
    }
    word[0x08] = kBackspace;
    word[0x7F] = kBackspace;
    word[0x09] = kTab;
    word[0x0D] = kEnter;  // CR
    word[0x0A] = kEnter;  // LF
  }
};
constexpr AsciiWords kAscii;

// Sequences with a final letter and no parameters, ESC [ x or ESC O x.
struct LetterKey {
  unsigned char letter;
  std::uint16_t word;
};
constexpr LetterKey kLetters[] = {
    {'A', 0x48E0}, {'B', 0x50E0}, {'C', 0x4DE0}, {'D', 0x4BE0},  // Up Down Right Left
    {'H', 0x47E0}, {'F', 0x4FE0},                                // Home End
    {'P', 0x3B00}, {'Q', 0x3C00}, {'R', 0x3D00}, {'S', 0x3E00},  // F1-F4
};

// ESC [ n ~
struct TildeKey {
  unsigned char number;
  std::uint16_t word;
};
constexpr TildeKey kTildes[] = {
    {1, 0x47E0},  {2, 0x52E0},  {3, 0x53E0},  {4, 0x4FE0},  {5, 0x49E0},  {6, 0x51E0},  {7, 0x47E0},
    {8, 0x4FE0},  {11, 0x3B00}, {12, 0x3C00}, {13, 0x3D00}, {14, 0x3E00}, {15, 0x3F00}, {17, 0x4000},
    {18, 0x4100}, {19, 0x4200}, {20, 0x4300}, {21, 0x4400}, {23, 0x8500}, {24, 0x8600},
};

std::uint16_t LetterWord(unsigned char letter) {
  for (const LetterKey& k : kLetters)
    if (k.letter == letter) return k.word;
  return kOtherSequence;
}

// The parameter bytes between "ESC [" and "~", when they are one number.
std::uint16_t TildeWord(const unsigned char* params, std::size_t n) {
  if (n == 0 || n > 2) return kOtherSequence;
  unsigned number = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (params[i] < '0' || params[i] > '9') return kOtherSequence;
    number = number * 10 + (params[i] - '0');
  }
  for (const TildeKey& k : kTildes)
    if (k.number == number) return k.word;
  return kOtherSequence;
}

Decoded Key(std::uint16_t w, std::size_t n, std::uint16_t* word, std::size_t* used) {
  *word = w;
  *used = n;
  return Decoded::kKey;
}

// Bytes that may still grow into a longer key: wait for them, or take them
// as one key when nothing more will come.
Decoded Short(std::size_t count, bool ended, std::uint16_t w, std::uint16_t* word, std::size_t* used) {
  return ended ? Key(w, count, word, used) : Decoded::kMore;
}

bool IsParameter(unsigned char b) { return b >= 0x20 && b <= 0x3F; }  // or an intermediate
bool IsFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// The bytes at hand of a sequence that goes on past them: wait for the
// rest, or, when none will come, take them as a key and leave the rest to
// be dropped.
Decoded Unfinished(std::size_t n, bool ended, OpenSequence kind, OpenSequence* open, std::uint16_t* word,
                   std::size_t* used) {
  if (!ended) return Decoded::kMore;
  if (open) *open = kind;
  return Key(kOtherSequence, n, word, used);
}

// ESC [ parameters intermediates final. An X10 mouse report, ESC [ M and
// three bytes of any value, is taken whole too.
Decoded Csi(const unsigned char* b, std::size_t count, bool ended, OpenSequence* open, std::uint16_t* word,
            std::size_t* used) {
  std::size_t i = 2;
  while (i < count && IsParameter(b[i])) ++i;
  if (i == count) return Unfinished(count, ended, OpenSequence::kControl, open, word, used);
  if (!IsFinal(b[i])) return Key(kOtherSequence, i, word, used);  // broken off
  if (i == 2 && b[i] == 'M') {
    constexpr std::size_t kMouse = 6;
    if (count < kMouse) return Short(count, ended, kOtherSequence, word, used);
    return Key(kOtherSequence, kMouse, word, used);
  }
  std::uint16_t w = i == 2 ? LetterWord(b[i]) : (b[i] == '~' ? TildeWord(b + 2, i - 2) : kOtherSequence);
  return Key(w, i + 1, word, used);
}

constexpr unsigned char kBel = 0x07;

// Where the body of a string from b[start] ends: past BEL (OSC only) or
// ST, or before an Esc that starts something else. Not found: `at` is
// count, or the place of an Esc that is the last byte at hand and may
// begin ST.
struct StringEnd {
  std::size_t at;
  bool found;
};
StringEnd FindStringEnd(const unsigned char* b, std::size_t start, std::size_t count, bool osc) {
  for (std::size_t i = start; i < count; ++i) {
    if (osc && b[i] == kBel) return {i + 1, true};
    if (b[i] != kEscByte) continue;
    if (i + 1 == count) return {i, false};
    return {b[i + 1] == '\\' ? i + 2 : i, true};
  }
  return {count, false};
}

// ESC ] and the other strings: the introducer and the body.
Decoded String(const unsigned char* b, std::size_t count, bool ended, OpenSequence kind, OpenSequence* open,
               std::uint16_t* word, std::size_t* used) {
  StringEnd end = FindStringEnd(b, 2, count, kind == OpenSequence::kOsc);
  if (end.found) return Key(kOtherSequence, end.at, word, used);
  return Unfinished(end.at, ended, kind, open, word, used);
}

// The rest of a sequence left open by an earlier call, dropped as it
// comes. False when it ended before the first byte (an Esc that starts
// something else): those bytes are then decoded as any others.
bool Resume(const unsigned char* b, std::size_t count, bool ended, OpenSequence* open, std::uint16_t* word,
            std::size_t* used, Decoded* answer) {
  std::size_t at;
  if (*open == OpenSequence::kControl) {
    at = 0;
    while (at < count && IsParameter(b[at])) ++at;
    if (at < count) {
      *open = OpenSequence::kNone;
      if (IsFinal(b[at])) ++at;
    }
  } else {
    StringEnd end = FindStringEnd(b, 0, count, *open == OpenSequence::kOsc);
    at = end.at;
    if (end.found) *open = OpenSequence::kNone;
    else if (at == 0 && !ended) {
      *answer = Decoded::kMore;  // a lone Esc: ST, or a key after the string
      return true;
    } else if (at == 0) *open = OpenSequence::kNone;
  }
  if (at == 0) return false;
  *answer = Key(kOtherSequence, at, word, used);
  return true;
}

// The strings a terminal may send unasked (a title or colour report, a
// status string): each introducer and how the string ends.
struct StringKind {
  unsigned char introducer;
  OpenSequence kind;
};
constexpr StringKind kStrings[] = {
    {']', OpenSequence::kOsc},    {'P', OpenSequence::kString}, {'X', OpenSequence::kString},
    {'^', OpenSequence::kString}, {'_', OpenSequence::kString},
};

Decoded Escape(const unsigned char* b, std::size_t count, bool ended, OpenSequence* open, std::uint16_t* word,
               std::size_t* used) {
  if (count == 1) return Short(count, ended, kEsc, word, used);
  unsigned char next = b[1];
  if (next == '[') return Csi(b, count, ended, open, word, used);
  // Two bytes alone are Alt with the key; with more they begin a string.
  for (const StringKind& s : kStrings)
    if (next == s.introducer && (count > 2 || !ended))
      return String(b, count, ended, s.kind, open, word, used);
  if (next == 'O') {
    if (count < 3) return Short(count, ended, kOtherSequence, word, used);
    return Key(b[2] >= 0x40 && b[2] <= 0x7E ? LetterWord(b[2]) : kOtherSequence, 3, word, used);
  }
  // Alt with a printable key; before anything else the Esc stands alone.
  if (next >= 0x20 && next <= 0x7E) return Key(kAscii.word[next] & 0xFF00, 2, word, used);
  return Key(kEsc, 1, word, used);
}

// A UTF-8 character, taken whole; a byte that starts none stands alone
// with the continuation bytes that fitted it.
Decoded Utf8(const unsigned char* b, std::size_t count, bool ended, CodePageByte page, std::uint16_t* word,
             std::size_t* used) {
  Utf8Prefix u = ReadUtf8(b, count);
  if (u.length == 0) return Key(kOtherCharacter, 1, word, used);
  if (u.fitted == u.length) {
    unsigned char byte = page ? page(u.character) : 0;
    return Key(byte >= 0x80 ? std::uint16_t{byte} : kKeyNotInCodePage, u.length, word, used);
  }
  if (u.fitted == count) return Short(count, ended, kOtherCharacter, word, used);
  return Key(kOtherCharacter, u.fitted, word, used);
}

}  // namespace

Decoded DecodeKey(const unsigned char* bytes, std::size_t count, bool ended, std::uint16_t* word,
                  std::size_t* used, CodePageByte page, OpenSequence* open) {
  if (count == 0) return Decoded::kNothing;
  Decoded answer;
  if (open && *open != OpenSequence::kNone && Resume(bytes, count, ended, open, word, used, &answer))
    return answer;
  if (bytes[0] == kEscByte) return Escape(bytes, count, ended, open, word, used);
  if (bytes[0] >= 0x80) return Utf8(bytes, count, ended, page, word, used);
  return Key(kAscii.word[bytes[0]], 1, word, used);
}

}  // namespace os
