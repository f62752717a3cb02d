// Bytes from outside the program (a path, a file or host name, a reason
// that quotes one) made fit to be written to a terminal: a control byte or
// a byte that is not valid UTF-8 would retitle the window or clear the
// screen, so each is written as an escape instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The text with every control character (C0, DEL, and C1 as U+0080 to
// U+009F) and every byte outside valid UTF-8 escaped: \n, \r, \t, \033
// for Esc, \xHH for any other byte, \uHHHH for a C1 character. Valid UTF-8
// beyond those is kept as it is.
std::string TerminalSafe(std::string_view text);

// The columns a UTF-8 text takes on a terminal: one a character (the
// program writes no wide ones; controls are escaped before).
std::size_t TerminalColumns(std::string_view utf8);

// The text cut to at most `columns`, ending in `mark` when it was cut.
std::string TerminalCut(std::string_view utf8, std::size_t columns, std::string_view mark);

// The text as lines of at most `columns`, broken at spaces; a word longer
// than a line is broken where the line ends. Lines after the first begin
// with `indent`.
std::vector<std::string> TerminalWrap(std::string_view utf8, std::size_t columns, std::string_view indent);

}  // namespace os
