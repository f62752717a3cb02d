/*
 * Builds SVG text by appending to one string. Open goes first, writing the header, white
 * background and heading; Text and Format then append in drawing order. Open leaves the svg
 * element unclosed, so the caller ends it.
 */
#include "history/markup.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "history/characters.h"
#include "os/utf8.h"

namespace history {

std::string MarkupText(std::string_view text) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0, n = text.size(); i < n;) {
    unsigned char c = p[i];
    // Tab and line feed also fall below 0x20 and are replaced.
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
    // A malformed sequence costs one byte, so reading resumes at the very next one, even when
    // length is 0.
    i += whole ? u.length : 1;
  }
  return out;
}

// No argument may point into out, which the resize can move.
void SvgPage::Format(const char* format, ...) {
  std::va_list a, again;
  va_start(a, format);
  // The measuring pass uses up a, so the writing pass needs its own copy.
  va_copy(again, a);
  int n = std::vsnprintf(nullptr, 0, format, a);
  va_end(a);
  std::size_t at = out.size();
  // For "abc", n is 3: out grows by 4, then drops the zero.
  out.resize(at + static_cast<std::size_t>(std::max(n, 0)) + 1);
  std::vsnprintf(out.data() + at, out.size() - at, format, again);
  va_end(again);
  out.pop_back();  // the terminating zero
}

void SvgPage::Open(double height, std::string_view title, double x) {
  Format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%.0f\" height=\"%.0f\" "
      "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" fill=\"%s\">\n",
      kWidth, height, kWidth, height, kInk);
  out += "<title>" + MarkupText(title) + "</title>\n";
  Format("<rect x=\"0\" y=\"0\" width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", kWidth, height);
  // Cut before Text escapes it, so no entity is split.
  Text(x, 30, CutTo(title, kTitleCharacters, "..."), " font-size=\"18\" font-weight=\"bold\"");
}

// attributes goes in unescaped and needs its leading space.
void SvgPage::Text(double x, double y, std::string_view text, const char* attributes) {
  Format("<text x=\"%.1f\" y=\"%.1f\"%s>", x, y, attributes);
  out += MarkupText(text);
  out += "</text>\n";
}

}  // namespace history
