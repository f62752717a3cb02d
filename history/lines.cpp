/*
 * Cuts the input at each LF, handing on a line whole in one piece from the caller's buffer and
 * gathering one that spans pieces until its LF or End comes.
 */
#include "history/lines.h"

#include <cstring>

namespace history {

void LineReader::Hand(const char* p, std::size_t n, bool unended, std::uint64_t at, RowSource& source) {
  // The CR still counts here: with a longest of 4, "abcd\r" is 5 bytes and too long.
  Line line{{}, ++lines_, n > longest_, unended, at};
  if (!line.too_long) {
    if (n > 0 && p[n - 1] == '\r') --n;
    line.text = std::string_view(p, n);
  }
  source.TakeLine(line);
}

void LineReader::Keep(const char* p, std::size_t n) {
  // Cannot wrap, as kept_ stops at longest_; length_ counts on, so Hand sees the true length and
  // leaves the cut bytes unread.
  std::size_t room = longest_ - kept_.size();
  kept_.append(p, n < room ? n : room);
  length_ += n;
}

void LineReader::Feed(const char* bytes, std::size_t count, RowSource& source) {
  const char* p = bytes;
  const char* end = bytes + count;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (!nl) {
      if (length_ == 0) start_ = fed_ + static_cast<std::uint64_t>(p - bytes);
      Keep(p, static_cast<std::size_t>(end - p));
      break;
    }
    auto n = static_cast<std::size_t>(nl - p);
    if (length_ == 0) {
      Hand(p, n, false, fed_ + static_cast<std::uint64_t>(p - bytes),
           source);  // whole in this piece: read where it lies
    } else {
      Keep(p, n);
      Hand(kept_.data(), length_, false, start_, source);
      kept_.clear();
      length_ = 0;
    }
    p = nl + 1;
  }
  // Moved only now, since the offsets above add to the old count.
  fed_ += count;
}

void LineReader::End(RowSource& source) {
  if (length_ == 0) return;
  Hand(kept_.data(), length_, true, start_, source);
  kept_.clear();
  length_ = 0;
}

}  // namespace history
