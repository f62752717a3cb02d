// Key input and the editor of one fixed-width text field.
#pragma once

#include "os/os.h"

namespace console {

using os::UCHAR;
using os::USHORT;

// The record that receives each key.
extern os::KBDKEYINFO KYBCHR;
// The last key the editor read; when it returns, the ending key.
extern USHORT CHAR;

// The editor's working state while it runs.
extern UCHAR COL, ROW;  // the field's position word, column and row bytes
extern USHORT FWIDTH;    // field width
extern USHORT HTOTAL;    // length of the text
extern char* LTOTAL;     // the field

// Waits for one key; its key word (scan code high, character low).
USHORT READIT();

// Edits the field of width (1-54) shown at position until one of the six
// ending keys; CHAR then holds it. Width 0 returns at once.
void READTX(char* field, USHORT width, USHORT position);

}  // namespace console
