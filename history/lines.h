// An input's bytes as lines, for both kinds of input: bytes come in
// pieces of any size, a line that spans pieces is kept until it ends, and
// each line goes to the reader of its kind (a row source) as it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace history {

struct Line {
  std::string_view text;  // without its line end (LF, and a CR before it); empty when too long
  std::uint32_t number;   // in the input, from 1
  bool too_long;          // longer than the reader's longest: only that it was there is known
  bool unended;           // the input's last, cut off without its line end
  std::uint64_t at;       // where its first byte is, counted from the first byte fed
};

// What reads an input's lines: a report or a record, into runs.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual void TakeLine(const Line& line) = 0;
  // The input has ended, its last line taken: every run still held goes on.
  virtual void End() = 0;
  // Whether it holds runs whose texts are in the pool, not yet handed on.
  virtual bool Holding() const = 0;
};

class LineReader {
 public:
  // longest: the longest line whose bytes its reader looks at.
  explicit LineReader(std::size_t longest) : longest_(longest) {}
  void Feed(const char* bytes, std::size_t count, RowSource& source);
  // The end of the input: the last line, even without its line end.
  void End(RowSource& source);

 private:
  void Hand(const char* p, std::size_t n, bool unended, std::uint64_t at, RowSource& source);
  void Keep(const char* p, std::size_t n);

  std::size_t longest_;
  std::uint32_t lines_ = 0;
  std::uint64_t fed_ = 0;    // bytes fed before this piece
  std::uint64_t start_ = 0;  // where the line that spans pieces starts
  std::size_t length_ = 0;   // of the line so far, when it spans pieces
  std::string kept_;         // of which its first bytes, up to the longest
};

}  // namespace history
