// Characters typed beyond ASCII, as the code page 437 bytes the program
// keeps: the console's glyph table read backwards, so that what is typed
// is shown as itself and goes to the report as the byte of that glyph.
#pragma once

namespace os {

// The byte from 0x80 to 0xFF that the console shows as the given
// character, or 0 when it shows none as it. The table is built once, on
// the first call, from the console's own conversion.
unsigned char Cp437Byte(char32_t character);

}  // namespace os
