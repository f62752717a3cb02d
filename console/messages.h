// Colour and signal sequences, and the single pieces the screen and the
// report share.
#pragma once

#include <cstddef>

namespace console {

// A fixed text and its length, without the terminating zero.
struct TEXT {
  const char* bytes;
  unsigned short count;
};

template <std::size_t N>
constexpr TEXT MakeText(const char (&s)[N]) {
  return TEXT{s, static_cast<unsigned short>(N - 1)};
}

inline constexpr TEXT MSG03A = MakeText("\x1b[0;34;47m");  // blue on white: header, figures
inline constexpr TEXT MSG07A = MakeText("\x1b[0;31;47m");  // red on white: the disk times
inline constexpr TEXT MSG17A = MakeText("\x1b[0;30;47m");  // black on white: the form
inline constexpr TEXT MSG04A = MakeText("\x1b[0m");        // reset at the end
inline constexpr TEXT MSG19A = MakeText("\x07");           // bell
inline constexpr TEXT MSG06A = MakeText(".");
inline constexpr TEXT MSG08A = MakeText("0");
inline constexpr TEXT MSG12A = MakeText("/");
inline constexpr TEXT MSG13A = MakeText(":");
inline constexpr TEXT MSG14A = MakeText("OS/2 ");

}  // namespace console
