// UTF-8 text by its characters, as the table and the picture lay it out:
// the history writes no wide character, and control characters are
// escaped before, so that a character takes one column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace history {

// The characters of the text (the columns it takes on a terminal).
std::size_t Columns(std::string_view utf8);

// The text cut to at most width characters, ending in cut_mark when cut.
std::string CutTo(std::string_view utf8, std::size_t width, std::string_view cut_mark);

}  // namespace history
