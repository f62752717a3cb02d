// The report's layout as a reader sees it: each line after the banner's
// first, the pieces it is made of, and where its values go.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/messages.h"
#include "history/report_rows.h"

namespace history {

// The k-th line (from 0) of a text whose lines end in CR LF, without it.
constexpr console::Text LineOf(console::Text text, int k) {
  unsigned short at = 0;
  for (int i = 0; i < k; ++i) {
    while (at + 1 < text.count && !(text.bytes[at] == '\r' && text.bytes[at + 1] == '\n')) ++at;
    at = static_cast<unsigned short>(at + 2);
  }
  unsigned short end = at;
  while (end < text.count && text.bytes[end] != '\r') ++end;
  return console::Text{text.bytes + at, static_cast<unsigned short>(end - at)};
}

// The step of the layout that is the date line (ROW03).
inline constexpr int kDateStep = 3;

// How a line compares with a line of the layout.
enum class LineMatch : unsigned char {
  kNo,    // it is not that line
  kPart,  // it is the start of it and ends early: a report's cut-off last line
  kFull,
};

// Matches a line (without CR LF) against the layout from *step on,
// passing over lines that may be absent. A full match stores what the
// line holds in row and moves *step past it; a partial one stores what
// there is only when part is true, and leaves *step.
LineMatch MatchLayoutLine(int* step, std::string_view line, bool part, ReportRow& row);

// Whether a line starts as the mode line of the mode that measures the
// device, or a line under it, does ("Mode:", "Write latency, "): after a
// report's last row such a line is the report's, as it was written or
// damaged.
bool StartsLikeModeLine(std::string_view line);

}  // namespace history
