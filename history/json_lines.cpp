#include "history/json_lines.h"

#include <charconv>
#include <cstring>

namespace history {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void PutUtf8(std::string& s, std::uint32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the well-formed UTF-8 character at p (its first byte at
// or above 0x80), or 0.
std::size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
  unsigned char c = p[0];
  std::size_t n;
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) n = 3, low = 0xA0;
  else if (c >= 0xE1 && c <= 0xEC) n = 3;
  else if (c == 0xED) n = 3, high = 0x9F;  // no surrogates
  else if (c >= 0xEE && c <= 0xEF) n = 3;
  else if (c == 0xF0) n = 4, low = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else if (c == 0xF4) n = 4, high = 0x8F;
  else return 0;
  if (static_cast<std::size_t>(end - p) < n) return 0;
  if (p[1] < low || p[1] > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return n;
}

}  // namespace

// A string whose opening quote is at p_.
bool JsonParser::Text(std::string& scratch, std::string_view* out) {
  const char* from = ++p_;
  // Most texts hold no escape and no byte beyond ASCII: they are their own.
  while (p_ < end_) {
    auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      *out = std::string_view(from, static_cast<std::size_t>(p_ - from));
      ++p_;
      return true;
    }
    if (c == '\\' || c < 0x20 || c >= 0x80) break;
    ++p_;
  }
  // Beyond ASCII, each character whole and well-formed.
  while (p_ < end_) {
    auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      *out = std::string_view(from, static_cast<std::size_t>(p_ - from));
      ++p_;
      return true;
    }
    if (c == '\\' || c < 0x20) break;
    if (c >= 0x80) {
      std::size_t n = Utf8Length(reinterpret_cast<const unsigned char*>(p_),
                                 reinterpret_cast<const unsigned char*>(end_));
      if (n == 0) return false;
      p_ += n;
      continue;
    }
    ++p_;
  }
  scratch.assign(from, static_cast<std::size_t>(p_ - from));
  while (p_ < end_) {
    auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      *out = scratch;
      ++p_;
      return true;
    }
    if (c < 0x20) return false;
    if (c >= 0x80) {
      std::size_t n = Utf8Length(reinterpret_cast<const unsigned char*>(p_),
                                 reinterpret_cast<const unsigned char*>(end_));
      if (n == 0) return false;
      scratch.append(p_, n);
      p_ += n;
      continue;
    }
    if (c != '\\') {
      scratch += static_cast<char>(c);
      ++p_;
      continue;
    }
    if (++p_ >= end_) return false;
    char e = *p_++;
    switch (e) {
      case '"':
      case '\\':
      case '/':
        scratch += e;
        break;
      case 'b':
        scratch += '\b';
        break;
      case 'f':
        scratch += '\f';
        break;
      case 'n':
        scratch += '\n';
        break;
      case 'r':
        scratch += '\r';
        break;
      case 't':
        scratch += '\t';
        break;
      case 'u': {
        auto hex4 = [this](std::uint32_t* v) {
          if (end_ - p_ < 4) return false;
          *v = 0;
          for (int i = 0; i < 4; ++i) {
            int d = HexDigit(p_[i]);
            if (d < 0) return false;
            *v = *v << 4 | static_cast<std::uint32_t>(d);
          }
          p_ += 4;
          return true;
        };
        std::uint32_t c1;
        if (!hex4(&c1)) return false;
        if (c1 >= 0xDC00 && c1 <= 0xDFFF) return false;  // a low surrogate alone
        if (c1 >= 0xD800 && c1 <= 0xDBFF) {
          std::uint32_t c2;
          if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
          p_ += 2;
          if (!hex4(&c2) || c2 < 0xDC00 || c2 > 0xDFFF) return false;
          c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
        }
        PutUtf8(scratch, c1);
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

JsonParser::NumberKind JsonParser::ScanNumber(std::uint64_t* magnitude, double* value) {
  const char* from = p_;
  bool negative = p_ < end_ && *p_ == '-';
  if (negative) ++p_;
  if (p_ >= end_) return kNoNumber;
  if (*p_ == '0') {
    ++p_;
  } else if (*p_ >= '1' && *p_ <= '9') {
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
  } else {
    return kNoNumber;
  }
  const char* digits_end = p_;
  bool integer = true;
  if (p_ < end_ && *p_ == '.') {
    integer = false;
    ++p_;
    if (p_ >= end_ || *p_ < '0' || *p_ > '9') return kNoNumber;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    integer = false;
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ >= end_ || *p_ < '0' || *p_ > '9') return kNoNumber;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
  }
  if (integer) {
    const char* d = negative ? from + 1 : from;
    std::uint64_t v = 0;
    bool fits;
    if (digits_end - d <= 19) {  // no 19 digits overflow
      for (; d < digits_end; ++d) v = v * 10 + static_cast<std::uint64_t>(*d - '0');
      fits = true;
    } else {
      auto r = std::from_chars(d, digits_end, v);
      fits = r.ec == std::errc();
    }
    if (fits && (!negative || v <= std::uint64_t{1} << 63)) {
      *magnitude = v;
      return negative ? kNegative : kInteger;
    }
  }
  double v = 0;
  auto r = std::from_chars(from, p_, v);
  if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return kNoNumber;
  *value = v;
  return kFloat;
}

}  // namespace history
