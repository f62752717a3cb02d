// One line of CSV (RFC 4180) as it is built, value by value: a text
// (well-formed UTF-8, whatever bytes an input held) quoted where it must
// be, a number or nothing; ended in CR LF.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace history {

class CsvLine {
 public:
  void Text(std::string_view s) {
    // Most texts are ASCII, which is well-formed, and need no quotes.
    if (!Plain(s)) return Quoted(s);
    char* at = Value(s.size());
    std::memcpy(at, s.data(), s.size());
    size_ += s.size();
  }
  void Number(bool has, std::uint64_t v) {
    char* at = Value(20);
    if (!has) return;
    if (v < 10) {  // as many are: a time in whole milliseconds
      *at = static_cast<char>('0' + v);
      ++size_;
      return;
    }
    size_ = static_cast<std::size_t>(std::to_chars(at, at + 20, v).ptr - line_.data());
  }
  // A double in the fewest digits that read back as it.
  void Exact(bool has, double v);
  // The line ended, written out or added to text, and a new one begun.
  void Out(std::FILE* out);
  void Out(std::string& text);

 private:
  static bool Plain(std::string_view s);
  // A text that is not plain: made well-formed, quoted where it must be.
  void Quoted(std::string_view s);
  // Where n bytes more go.
  char* Room(std::size_t n) {
    if (size_ + n > line_.size()) Grow(n);
    return line_.data() + size_;
  }
  void Grow(std::size_t n);
  // The same for a value, after the comma that parts it from the one before.
  char* Value(std::size_t n) {
    char* at = Room(n + 1);
    if (!first_) {
      *at++ = ',';
      ++size_;
    }
    first_ = false;
    return at;
  }

  std::string line_;  // its bytes up to size_ are the line's; the rest is room
  std::size_t size_ = 0;
  bool first_ = true;
};

}  // namespace history
