// How a run leaves the screen, by its own end and when it is cut short:
// the cursor on row 24, column 1, the colours reset, then the cursor on
// row 25, under the box, for the shell's prompt. The end of the run sends
// these bytes; the layer is handed them at the start for a run cut short,
// when nothing is drawn any more.
#pragma once

#include <cstddef>

#include "console/messages.h"
#include "console/output.h"
#include "os/os.h"

namespace control {

namespace screen_end {

constexpr std::uint16_t kHome = 0x1700;   // row 24, column 1
constexpr std::uint16_t kBelow = 0x1800;  // row 25, column 1

constexpr std::size_t kLength = 2 * std::tuple_size_v<console::CursorBytes> + console::MSG04A.count;

struct Bytes {
  char bytes[kLength];
};

constexpr Bytes Make() {
  Bytes b{};
  char* o = b.bytes;
  for (char c : console::CursorSequence(kHome)) *o++ = c;
  for (int i = 0; i < console::MSG04A.count; ++i) *o++ = console::MSG04A.bytes[i];
  for (char c : console::CursorSequence(kBelow)) *o++ = c;
  return b;
}

inline constexpr Bytes kBytes = Make();

}  // namespace screen_end

inline constexpr console::Text kScreenEnd{screen_end::kBytes.bytes, sizeof screen_end::kBytes.bytes};

}  // namespace control
