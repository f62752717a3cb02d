// Bytes from outside the program (a path, a file or host name, a reason
// that quotes one) made fit to be written to a terminal: a control byte or
// a byte that is not valid UTF-8 would retitle the window or clear the
// screen, so each is written as an escape instead.
#pragma once

#include <string>
#include <string_view>

namespace os {

// The text with every control character (C0, DEL, and C1 as U+0080 to
// U+009F) and every byte outside valid UTF-8 escaped: \n, \r, \t, \033
// for Esc, \xHH for any other byte, \uHHHH for a C1 character. Valid UTF-8
// beyond those is kept as it is.
std::string TerminalSafe(std::string_view text);

}  // namespace os
