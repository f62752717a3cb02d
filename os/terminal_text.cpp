/*
 * Prepares text for a terminal in two independent stages. One walks the bytes and replaces what a
 * terminal could obey or misread with visible escapes. The other measures, cuts and wraps by
 * counting characters, where every byte that is not a UTF-8 continuation byte starts one.
 * Measuring does no escaping, so outside text has to be escaped first, or its controls would count
 * as columns.
 */
#include "os/terminal_text.h"

#include <algorithm>
#include <cstdio>

#include "os/utf8.h"

namespace os {

namespace {

// The length of the well-formed UTF-8 character at p, or 0.
std::size_t CharacterLength(const unsigned char* p, std::size_t n) {
  // A sequence cut off by the end of the text has fitted below length, so it counts as malformed
  // too.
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
      std::size_t plain = i + 1;  // printable ASCII goes as it is, in one piece
      while (plain < n && p[plain] >= 0x20 && p[plain] < 0x7F) ++plain;
      out.append(text.substr(i, plain - i));
      i = plain;
    } else if (b == '\n') out += "\\n", ++i;
    else if (b == '\r') out += "\\r", ++i;
    else if (b == '\t') out += "\\t", ++i;
    else if (b == 0x1B) out += "\\033", ++i;
    else if (std::size_t length = b >= 0x80 ? CharacterLength(p + i, n - i) : 0; length == 0) {
      // Only one byte is consumed, so the next is judged afresh: E2 82 41 becomes \xe2\x82A, and
      // the A survives.
      Escape(out, "\\x%02x", b);
      ++i;
    } else if (length == 2 && b == 0xC2 && p[i + 1] < 0xA0) {
      Escape(out, "\\u%04x", p[i + 1]);  // a C1 control, which a terminal may obey
      i += 2;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

namespace {

bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the first `columns` characters of the text.
std::size_t BytesOf(std::string_view utf8, std::size_t columns) {
  std::size_t at = 0;
  for (std::size_t n = 0; at < utf8.size() && n < columns; ++n) {
    ++at;
    while (at < utf8.size() && Continues(utf8[at])) ++at;
  }
  return at;
}

}  // namespace

std::size_t TerminalColumns(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) n += !Continues(c);
  return n;
}

std::string TerminalCut(std::string_view utf8, std::size_t columns, std::string_view mark) {
  if (TerminalColumns(utf8) <= columns) return std::string(utf8);
  std::size_t room = TerminalColumns(mark);
  // A mark wider than the whole line is dropped. Otherwise it takes its room from the text:
  // "abcdefgh" cut to 5 with "..." gives "ab...".
  if (room > columns) mark = {}, room = 0;
  return std::string(utf8.substr(0, BytesOf(utf8, columns - room))).append(mark);
}

std::vector<std::string> TerminalWrap(std::string_view utf8, std::size_t columns, std::string_view indent) {
  std::vector<std::string> lines(1);
  std::size_t base = 0, used = 0;  // the columns before the first word, and in all
  auto next_line = [&] {
    lines.emplace_back(indent);
    // The cap leaves at least one column free after the indent, so breaking a long word always
    // advances. This relies on columns being at least 1.
    base = used = std::min(TerminalColumns(indent), columns - 1);
  };
  while (!utf8.empty()) {
    std::size_t end = std::min(utf8.find(' '), utf8.size());
    std::string_view word = utf8.substr(0, end);
    utf8.remove_prefix(std::min(end + 1, utf8.size()));
    if (word.empty()) continue;
    std::size_t width = TerminalColumns(word);
    if (used > base && used + 1 + width <= columns) {
      lines.back().append(" ").append(word);
      used += 1 + width;
      continue;
    }
    // used > base means the line already holds a word; a bare indent is not left behind as a line
    // of its own.
    if (used > base) next_line();
    // A word no line holds: as much as fits on each line.
    while (used + width > columns) {
      // With 10 columns and an indent of 2, a 25-character word is split into 10, 8 and 7.
      std::size_t bytes = BytesOf(word, columns - used);
      lines.back().append(word.substr(0, bytes));
      word.remove_prefix(bytes);
      width = TerminalColumns(word);
      next_line();
    }
    lines.back().append(word);
    used += width;
  }
  return lines;
}

}  // namespace os
