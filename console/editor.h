// Key input and the editor of one fixed-width text field.
#pragma once

#include "os/os.h"

namespace console {

// The record that receives each key.
extern os::KBDKEYINFO KYBCHR;
// The last key the editor read; when it returns, the ending key.
extern std::uint16_t CHAR;

// The editor's working state while it runs.
extern std::uint8_t COL, ROW;  // the field's position word, column and row bytes
extern std::uint16_t FWIDTH;   // field width
extern std::uint16_t HTOTAL;   // length of the text
extern char* LTOTAL;           // the field

// Waits for one key; its key word (scan code high, character low).
std::uint16_t READIT();

// Edits the field of width (1-54) shown at position until one of the six
// ending keys; CHAR then holds it. Width 0 returns at once. With
// `replace`, the field's text stands as if selected: a character typed
// first takes its place (a refused drive letter typed over), any other
// key edits it as usual.
void READTX(char* field, std::uint16_t width, std::uint16_t position, bool replace = false);

// A character typed that the code page lacks: the bell, and a note on row
// 25 until the next key (the keyboard's handler for it).
void RefuseCharacter(char32_t character);

}  // namespace console
