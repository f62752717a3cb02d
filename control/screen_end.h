// How a run leaves the screen, by its own end, when it is stopped and when
// it is cut short: the cursor on row 24, column 1, the colours reset, then
// the cursor under the box for the shell's prompt: on row 25, erased in
// the terminal's colours (whatever the picture or a message painted
// there), or, on a terminal of 24 rows (the screen folded,
// control/terminal_size.h), on a new row that a line end scrolls in. The end of the run sends these
// bytes; the layer is handed the ones that fit for a stop or a run cut
// short, when nothing is drawn any more.
#pragma once

#include <cstddef>

#include "console/messages.h"
#include "console/output.h"
#include "os/os.h"

namespace control {

namespace screen_end {

constexpr std::uint16_t kHome = 0x1700;   // row 24, column 1
constexpr std::uint16_t kBelow = 0x1800;  // row 25, column 1
constexpr char kLineEnd[] = "\r\n";       // the last row's line end scrolls
constexpr char kEraseRow[] = "\x1b[K";    // from the cursor to the row's end

constexpr std::size_t kCursor = std::tuple_size_v<console::CursorBytes>;
constexpr std::size_t kLength = 2 * kCursor + console::MSG04A.count + sizeof kEraseRow - 1;
constexpr std::size_t kFoldedLength = kCursor + console::MSG04A.count + sizeof kLineEnd - 1;

template <std::size_t N>
struct Bytes {
  char bytes[N];
};

template <std::size_t N>
constexpr Bytes<N> Make(bool folded) {
  Bytes<N> b{};
  char* o = b.bytes;
  for (char c : console::CursorSequence(kHome)) *o++ = c;
  for (int i = 0; i < console::MSG04A.count; ++i) *o++ = console::MSG04A.bytes[i];
  if (folded) {
    for (std::size_t i = 0; i + 1 < sizeof kLineEnd; ++i) *o++ = kLineEnd[i];
  } else {
    for (char c : console::CursorSequence(kBelow)) *o++ = c;
    for (std::size_t i = 0; i + 1 < sizeof kEraseRow; ++i) *o++ = kEraseRow[i];
  }
  return b;
}

inline constexpr Bytes<kLength> kBytes = Make<kLength>(false);
inline constexpr Bytes<kFoldedLength> kFoldedBytes = Make<kFoldedLength>(true);

}  // namespace screen_end

inline constexpr console::Text kScreenEnd{screen_end::kBytes.bytes, sizeof screen_end::kBytes.bytes};
inline constexpr console::Text kFoldedScreenEnd{screen_end::kFoldedBytes.bytes,
                                                sizeof screen_end::kFoldedBytes.bytes};

}  // namespace control
