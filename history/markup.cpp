#include "history/markup.h"

#include "os/utf8.h"

namespace history {

std::string MarkupText(std::string_view text) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0, n = text.size(); i < n;) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else if (c == '"') out += "&quot;";
      else if (c < 0x20 || c == 0x7f) out += "\xef\xbf\xbd";
      else out += static_cast<char>(c);
      continue;
    }
    os::Utf8Prefix u = os::ReadUtf8(p + i, n - i);
    bool whole = u.length != 0 && u.fitted == u.length;
    if (whole && !(u.character >= 0x80 && u.character < 0xa0) && u.character != 0xfffe &&
        u.character != 0xffff)
      out.append(text.substr(i, u.length));
    else out += "\xef\xbf\xbd";
    i += whole ? u.length : 1;
  }
  return out;
}

}  // namespace history
