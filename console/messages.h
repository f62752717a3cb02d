// Colour and signal sequences, and the single pieces the screen and the
// report share.
#pragma once

#include <cstddef>

namespace console {

// A fixed text and its length, without the terminating zero.
struct Text {
  const char* bytes;
  unsigned short count;
};

template <std::size_t N>
constexpr Text MakeText(const char (&s)[N]) {
  return Text{s, static_cast<unsigned short>(N - 1)};
}

inline constexpr Text MSG03A = MakeText("\x1b[0;34;47m");  // blue on white: header, figures
inline constexpr Text MSG07A = MakeText("\x1b[0;31;47m");  // red on white: the disk times
inline constexpr Text MSG17A = MakeText("\x1b[0;30;47m");  // black on white: the form
inline constexpr Text MSG04A = MakeText("\x1b[0m");        // reset at the end
inline constexpr Text MSG19A = MakeText("\x07");           // bell
inline constexpr Text MSG06A = MakeText(".");
inline constexpr Text MSG08A = MakeText("0");
inline constexpr Text MSG12A = MakeText("/");
inline constexpr Text MSG13A = MakeText(":");
inline constexpr Text MSG14A = MakeText("OS/2 ");

}  // namespace console
