#include "history/csv_line.h"

#include <charconv>

#include "history/characters.h"

namespace history {

void CsvLine::Text(std::string_view raw) {
  Comma();
  // Most texts are ASCII, which is well-formed, and need no quotes.
  bool plain = true, ascii = true;
  for (char c : raw) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') plain = false;
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  }
  std::string kept;
  std::string_view s = raw;
  if (!ascii) {
    kept = WellFormed(raw);
    s = kept;
  }
  if (plain) {
    line_ += s;
    return;
  }
  line_ += '"';
  for (char c : s) {
    if (c == '"') line_ += '"';
    line_ += c;
  }
  line_ += '"';
}

void CsvLine::Number(bool has, std::uint64_t v) {
  Comma();
  if (!has) return;
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v);
  line_.append(b, r.ptr);
}

void CsvLine::Exact(bool has, double v) {
  Comma();
  if (!has) return;
  char b[32];
  auto r = std::to_chars(b, b + sizeof b, v);
  line_.append(b, r.ptr);
}

void CsvLine::Out(std::FILE* out) {
  line_ += "\r\n";
  std::fwrite(line_.data(), 1, line_.size(), out);
  line_.clear();
  first_ = true;
}

void CsvLine::Out(std::string& text) {
  text += line_;
  text += "\r\n";
  line_.clear();
  first_ = true;
}

void CsvLine::Comma() {
  if (!first_) line_ += ',';
  first_ = false;
}

}  // namespace history
