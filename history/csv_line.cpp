#include "history/csv_line.h"

#include <charconv>
#include <cstring>

#include "history/characters.h"

namespace history {

namespace {

// What a text's bytes need: quotes, or a look at its characters.
enum : unsigned char { kQuoted = 1, kBeyondAscii = 2 };
constexpr struct Needs {
  unsigned char of[256] = {};
  constexpr Needs() {
    of[static_cast<unsigned char>(',')] = of[static_cast<unsigned char>('"')] = kQuoted;
    of[static_cast<unsigned char>('\r')] = of[static_cast<unsigned char>('\n')] = kQuoted;
    for (int c = 0x80; c < 0x100; ++c) of[c] = kBeyondAscii;
  }
} kNeeds;

}  // namespace

char* CsvLine::Room(std::size_t n) {
  if (size_ + n > line_.size()) line_.resize(2 * line_.size() + n + 64);
  return line_.data() + size_;
}

char* CsvLine::Value(std::size_t n) {
  char* at = Room(n + 1);
  if (!first_) {
    *at++ = ',';
    ++size_;
  }
  first_ = false;
  return at;
}

void CsvLine::Text(std::string_view raw) {
  unsigned char needs = 0;
  for (char c : raw) needs |= kNeeds.of[static_cast<unsigned char>(c)];
  // Most texts are ASCII, which is well-formed, and need no quotes.
  std::string_view s = raw;
  thread_local std::string kept;  // its room kept from text to text
  if (needs & kBeyondAscii) {
    kept.clear();
    AppendWellFormed(raw, kept);
    s = kept;
  }
  if (!(needs & kQuoted)) {
    char* at = Value(s.size());
    std::memcpy(at, s.data(), s.size());
    size_ += s.size();
    return;
  }
  std::size_t quotes = 0;
  for (char c : s) quotes += c == '"';
  char* at = Value(s.size() + quotes + 2);
  *at++ = '"';
  for (char c : s) {
    if (c == '"') *at++ = '"';
    *at++ = c;
  }
  *at++ = '"';
  size_ = static_cast<std::size_t>(at - line_.data());
}

void CsvLine::Number(bool has, std::uint64_t v) {
  char* at = Value(20);
  if (has) at = std::to_chars(at, at + 20, v).ptr;
  size_ = static_cast<std::size_t>(at - line_.data());
}

void CsvLine::Exact(bool has, double v) {
  char* at = Value(32);
  if (has) at = std::to_chars(at, at + 32, v).ptr;
  size_ = static_cast<std::size_t>(at - line_.data());
}

void CsvLine::Out(std::FILE* out) {
  char* at = Room(2);
  at[0] = '\r';
  at[1] = '\n';
  std::fwrite(line_.data(), 1, size_ + 2, out);
  size_ = 0;
  first_ = true;
}

void CsvLine::Out(std::string& text) {
  text.append(line_.data(), size_);
  text += "\r\n";
  size_ = 0;
  first_ = true;
}

}  // namespace history
