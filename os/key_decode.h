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

// The code page byte (0x80 to 0xFF) of a character beyond ASCII, or 0 when
// the code page lacks it.
using CodePageByte = unsigned char (*)(char32_t character);

// The key word of a character typed that the code page lacks (the euro
// sign, an emoji): no key of the original keyboard gives it, so the
// keyboard rings the bell and waits for another key.
constexpr std::uint16_t kKeyNotInCodePage = 0xFE00;

// The program's way of saying so (the character as typed), in place of
// the keyboard's plain bell; called on the thread that reads the keys.
void SetRefusedCharacterHandler(void (*handler)(char32_t character));

// A sequence still open when the bytes at hand ended (a title string
// longer than the reader's buffer): the caller keeps it from one call to
// the next, and the rest of the sequence is dropped as it comes, up to its
// end, so that no tail of it is ever typed.
enum class OpenSequence : unsigned char {
  kNone,
  kControl,  // CSI: parameters up to a final byte
  kString,   // DCS, SOS, PM, APC: up to ST (ESC \)
  kOsc,      // OSC: up to BEL or ST
};

// Decodes the first key of count bytes. `ended` says that no byte follows
// these (end of input, or the wait for the rest of a sequence is over): an
// Esc that starts nothing more is then the Esc key, and a sequence cut
// short is taken whole as a key of its own. With `ended` the answer is
// never kMore.
//
// A UTF-8 character beyond ASCII becomes the word 0x00XX, XX its byte in
// `page` (scan code 0, as a character typed with Alt and the number pad),
// or kKeyNotInCodePage when `page` has none or is null. A byte that starts
// no well-formed character stands alone, with the continuation bytes that
// fitted it, as a key of no use (word 0).
//
// A control sequence (ESC [) of any length and a string (ESC ] to BEL or
// ST; ESC P, X, ^ or _ to ST) are each one key of no use. An Esc inside a
// string that does not begin ST ends the string and starts the next key.
// When `ended` comes inside one, the bytes at hand are that key and
// `*open` (if given) says what the next call still drops.
Decoded DecodeKey(const unsigned char* bytes, std::size_t count, bool ended, std::uint16_t* word,
                  std::size_t* used, CodePageByte page = nullptr, OpenSequence* open = nullptr);

}  // namespace os
