#include "history/characters.h"

#include "os/utf8.h"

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

std::string WellFormed(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0, n = bytes.size();
  while (i < n && p[i] < 0x80) ++i;
  if (i == n) return std::string(bytes);  // ASCII, as most texts are
  std::string out(bytes.substr(0, i));
  while (i < n) {
    if (p[i] < 0x80) {
      out += static_cast<char>(p[i++]);
      continue;
    }
    os::Utf8Prefix u = os::ReadUtf8(p + i, n - i);
    if (u.length != 0 && u.fitted == u.length) {
      out.append(bytes.substr(i, u.length));
      i += u.length;
    } else {
      out += "\xef\xbf\xbd";
      ++i;
    }
  }
  return out;
}

void PutLine(std::string line, std::size_t width, std::FILE* out) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (Columns(line) > width) line = CutTo(line, width, "...");
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out);
}

}  // namespace history
