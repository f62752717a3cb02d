/*
 * Makes outside text fit for a terminal in one pass over its bytes. Printable ASCII, the backslash
 * included, and whole UTF-8 characters are copied, and the rest becomes visible escapes.
 */
#include "os/terminal_text.h"

#include <cstdio>

#include "os/utf8.h"

namespace os {

namespace {

// The length of the well-formed UTF-8 character at p, or 0.
std::size_t CharacterLength(const unsigned char* p, std::size_t n) {
  Utf8Prefix u = ReadUtf8(p, n);
  return u.length != 0 && u.fitted == u.length ? u.length : 0;
}

void Escape(std::string& out, const char* form, unsigned value) {
  char e[8];
  int k = std::snprintf(e, sizeof e, form, value);
  out.append(e, static_cast<std::size_t>(k));
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char b = p[i];
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++i;
    } else if (b == '\n') out += "\\n", ++i;
    else if (b == '\r') out += "\\r", ++i;
    else if (b == '\t') out += "\\t", ++i;
    else if (b == 0x1B) out += "\\033", ++i;
    else if (std::size_t length = b >= 0x80 ? CharacterLength(p + i, n - i) : 0; length == 0) {
      // Only one byte is consumed, so the next is judged afresh: E2 82 at the end gives \xe2\x82.
      Escape(out, "\\x%02x", b);
      ++i;
    } else if (length == 2 && b == 0xC2 && p[i + 1] < 0xA0) {
      // After C2 the second byte equals the code point: C2 9B is U+009B.
      Escape(out, "\\u%04x", p[i + 1]);  // a C1 control, which a terminal may obey
      i += 2;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace os
