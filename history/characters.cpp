#include "history/characters.h"

namespace history {

namespace {

bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t Columns(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) n += !Continues(c);
  return n;
}

std::string CutTo(std::string_view utf8, std::size_t width, std::string_view cut_mark) {
  if (Columns(utf8) <= width) return std::string(utf8);
  std::size_t mark = Columns(cut_mark);
  if (width < mark) cut_mark = {}, mark = 0;
  std::size_t at = 0, n = 0;
  while (at < utf8.size() && n < width - mark) {
    ++at;
    while (at < utf8.size() && Continues(utf8[at])) ++at;
    ++n;
  }
  std::string s(utf8.substr(0, at));
  return s + std::string(cut_mark);
}

}  // namespace history
