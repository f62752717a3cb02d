// Code page 437, the bytes of the screen, the report and the description
// fields, both ways: a fixed table, so that no glyph depends on the
// converters the C library may or may not have. Bytes below 0x80 are
// ASCII (and the terminal's control codes); the glyphs above are IBM's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// The character byte b stands for.
char32_t Cp437Character(unsigned char b);

// The byte from 0x80 to 0xFF whose glyph is the given character, or 0 when
// none is (ASCII included): a character typed beyond ASCII becomes the
// byte the screen shows it as.
unsigned char Cp437Byte(char32_t character);

// The longest UTF-8 that n code page 437 bytes become.
constexpr std::size_t Cp437Utf8Max(std::size_t n) { return 3 * n; }

// Converts n bytes into out (at least Cp437Utf8Max(n) bytes) as UTF-8;
// returns the length written.
std::size_t Cp437ToUtf8(const unsigned char* in, std::size_t n, char* out);

// The same for a text kept as a string.
std::string Cp437ToUtf8(std::string_view cp437);

// Well-formed UTF-8 (a text made terminal-safe) as the screen's bytes: a
// character the code page lacks is written as its escape, \uHHHH (or
// \UHHHHHHHH beyond the first plane).
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace os
