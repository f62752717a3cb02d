// One line of CSV (RFC 4180) as it is built, value by value: a text
// (well-formed UTF-8, whatever bytes an input held) quoted where it must
// be, a number or nothing; ended in CR LF.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace history {

class CsvLine {
 public:
  void Text(std::string_view s);
  void Number(bool has, std::uint64_t v);
  // A double in the fewest digits that read back as it.
  void Exact(bool has, double v);
  // The line ended, written out or added to text, and a new one begun.
  void Out(std::FILE* out);
  void Out(std::string& text);

 private:
  // Where n bytes more go.
  char* Room(std::size_t n);
  // The same for a value, after the comma that parts it from the one before.
  char* Value(std::size_t n);

  std::string line_;  // its bytes up to size_ are the line's; the rest is room
  std::size_t size_ = 0;
  bool first_ = true;
};

}  // namespace history
