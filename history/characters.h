// UTF-8 text by its characters, as the table and the picture lay it out:
// the history writes no wide character, and control characters are
// escaped before, so that a character takes one column.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace history {

// The characters of the text (the columns it takes on a terminal).
std::size_t Columns(std::string_view utf8);

// The text cut to at most width characters, ending in cut_mark when cut.
std::string CutTo(std::string_view utf8, std::size_t width, std::string_view cut_mark);

// The bytes as well-formed UTF-8: each byte that begins no whole character
// (a damaged file's, a name's in another encoding) becomes U+FFFD.
std::string WellFormed(std::string_view bytes);
// The same added to out.
void AppendWellFormed(std::string_view bytes, std::string& out);

// One line of the table to out, without the spaces that end it, cut to
// width with "..." where it is longer.
void PutLine(std::string line, std::size_t width, std::FILE* out);

}  // namespace history
