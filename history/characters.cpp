#include "history/characters.h"

#include "os/terminal_text.h"
#include "os/utf8.h"

namespace history {

// The history's texts are cut as the terminal's are: one cut of UTF-8.
std::size_t Columns(std::string_view utf8) { return os::TerminalColumns(utf8); }

std::string CutTo(std::string_view utf8, std::size_t width, std::string_view cut_mark) {
  return os::TerminalCut(utf8, width, cut_mark);
}

std::string WellFormed(std::string_view bytes) {
  std::string out;
  AppendWellFormed(bytes, out);
  return out;
}

void AppendWellFormed(std::string_view bytes, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0, n = bytes.size();
  while (i < n && p[i] < 0x80) ++i;
  out.append(bytes.substr(0, i));  // the ASCII it starts with (most texts are all ASCII) at once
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
}

void PutLine(std::string line, std::size_t width, std::FILE* out) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (Columns(line) > width) line = CutTo(line, width, "...");
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out);
}

}  // namespace history
