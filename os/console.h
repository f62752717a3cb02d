// The console: standard output shows code page 437. Bytes from 0x80 up are
// sent as their UTF-8 glyphs, bytes below pass unchanged.
#pragma once

#include <cstddef>

#include "os/os.h"

namespace os {

// Builds the glyph table once; later calls do nothing.
void ConsoleInit();

// The longest text that n code page 437 bytes become.
constexpr std::size_t ConsoleMaxOut(std::size_t n) { return 3 * n; }

// Converts n bytes into out (at least ConsoleMaxOut(n) bytes); returns the
// length written.
std::size_t ConsoleConvert(const unsigned char* in, std::size_t n, char* out);

// Converts and writes the whole piece to standard output with one write.
USHORT ConsoleWrite(const unsigned char* bytes, USHORT count, USHORT* actual);

// Stops every later screen write for good (the end of a run cut short).
void ConsoleSeal();
// Draws the screen again as the program has drawn it.
void ConsoleRepaint();
// For a terminal too small for the screen: a one-line note in its place.
void ConsoleNote(const char* utf8);

}  // namespace os
