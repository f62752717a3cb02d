#include "history/json_lines.h"

#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

// Past the well-formed UTF-8 character at p (its first byte at or above
// 0x80), or null.
const char* Utf8(const char* p, const char* end) {
  std::size_t n =
      Utf8Length(reinterpret_cast<const unsigned char*>(p), reinterpret_cast<const unsigned char*>(end));
  return n ? p + n : nullptr;
}

}  // namespace

const char* JsonParser::TextOn(const char* from, const char* p, std::string_view* out) {
  // Beyond ASCII, each character whole and well-formed; no escape yet: the
  // text is its own bytes.
  unsigned char c;
  for (;;) {
    if (p == end_) return nullptr;
    c = static_cast<unsigned char>(*p);
    if (c == '"') {
      *out = std::string_view(from, static_cast<std::size_t>(p - from));
      return p + 1;
    }
    if (c == '\\') break;
    if (c < 0x20 || !(p = Utf8(p, end_))) return nullptr;
    p = PlainEnd(p, end_);
  }
  if (!unescaped_) {
    scratch_.clear();
    scratch_.reserve(static_cast<std::size_t>(end_ - begin_));
    unescaped_ = true;
  }
  const std::size_t at = scratch_.size();
  scratch_.append(from, p);
  for (;;) {
    if (!(p = Escape(p))) return nullptr;
    const char* run = p;
    for (;;) {
      p = PlainEnd(p, end_);
      if (p == end_) return nullptr;
      c = static_cast<unsigned char>(*p);
      if (c == '"' || c == '\\') break;
      if (c < 0x20 || !(p = Utf8(p, end_))) return nullptr;
    }
    scratch_.append(run, p);
    if (c == '"') {
      *out = std::string_view(scratch_).substr(at);
      return p + 1;
    }
  }
}

const char* JsonParser::Escape(const char* p) {
  if (++p >= end_) return nullptr;
  char e = *p++;
  switch (e) {
    case '"':
    case '\\':
    case '/':
      scratch_ += e;
      return p;
    case 'b':
      scratch_ += '\b';
      return p;
    case 'f':
      scratch_ += '\f';
      return p;
    case 'n':
      scratch_ += '\n';
      return p;
    case 'r':
      scratch_ += '\r';
      return p;
    case 't':
      scratch_ += '\t';
      return p;
    case 'u':
      break;
    default:
      return nullptr;
  }
  auto hex4 = [this, &p](std::uint32_t* v) {
    if (end_ - p < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) {
      int d = HexDigit(p[i]);
      if (d < 0) return false;
      *v = *v << 4 | static_cast<std::uint32_t>(d);
    }
    p += 4;
    return true;
  };
  std::uint32_t c1;
  if (!hex4(&c1)) return nullptr;
  if (c1 >= 0xDC00 && c1 <= 0xDFFF) return nullptr;  // a low surrogate alone
  if (c1 >= 0xD800 && c1 <= 0xDBFF) {
    std::uint32_t c2;
    if (end_ - p < 2 || p[0] != '\\' || p[1] != 'u') return nullptr;
    p += 2;
    if (!hex4(&c2) || c2 < 0xDC00 || c2 > 0xDFFF) return nullptr;
    c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
  }
  PutUtf8(scratch_, c1);
  return p;
}

namespace {

// The value of eight digits (each byte's low four bits), the first in the
// lowest byte: pairs, then fours, then the eight, by multiplications.
std::uint64_t EightDigits(std::uint64_t w) {
  w = (w & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;
  w = (w & 0x00FF00FF00FF00FF) * 6553601 >> 16;
  return (w & 0x0000FFFF0000FFFF) * 42949672960001 >> 32;
}

}  // namespace

const char* JsonParser::Digits(const char* p, std::uint64_t* value) const {
#if defined(__SSE2__)
  // Up to fifteen digits without a loop: how many, from the first byte of
  // sixteen that is none, then their value eight at a time, those of a
  // word of fewer shifted up to stand after leading zeros.
  if (end_ - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i none =
        _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8('0')), _mm_cmpgt_epi8(v, _mm_set1_epi8('9')));
    const auto n =
        static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(_mm_movemask_epi8(none)) | 0x10000u));
    std::uint64_t first, second;
    std::memcpy(&first, p, sizeof first);
    std::memcpy(&second, p + 8, sizeof second);
    if (n >= 1 && n <= 8) {
      *value = EightDigits(first << (8 * (8 - n)));
      return p + n;
    }
    if (n > 8 && n < 16) {
      constexpr std::uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
      *value = EightDigits(first) * kTens[n - 8] + EightDigits(second << (8 * (16 - n)));
      return p + n;
    }
  }
#endif
  std::uint64_t v = 0;
  while (p < end_ && IsDigit(*p)) v = v * 10 + static_cast<std::uint64_t>(*p++ - '0');
  *value = v;
  return p;
}

const char* JsonParser::ScanNumber(const char* p, Number* number) {
  const char* from = p;
  const bool negative = *p == '-';
  if (negative) ++p;
  const char* digits = p;
  // The integer part's value as it is scanned: exact up to 19 digits.
  std::uint64_t v = 0;
  if (p < end_ && *p == '0') {
    ++p;
  } else {
    if (p >= end_ || !IsDigit(*p)) return nullptr;
    p = Digits(p, &v);
  }
  const char* digits_end = p;
  bool integer = true;
  if (p < end_ && *p == '.') {
    integer = false;
    ++p;
    if (p >= end_ || !IsDigit(*p)) return nullptr;
    while (p < end_ && IsDigit(*p)) ++p;
  }
  if (p < end_ && (*p == 'e' || *p == 'E')) {
    integer = false;
    ++p;
    if (p < end_ && (*p == '+' || *p == '-')) ++p;
    if (p >= end_ || !IsDigit(*p)) return nullptr;
    while (p < end_ && IsDigit(*p)) ++p;
  }
  if (integer) {
    bool fits = true;
    if (digits_end - digits > 19) {  // no 19 digits overflow
      auto r = std::from_chars(digits, digits_end, v);
      fits = r.ec == std::errc();
    }
    if (fits && (!negative || v <= std::uint64_t{1} << 63)) {
      number->kind = negative ? Number::kNegative : Number::kInteger;
      number->magnitude = v;
      return p;
    }
  }
  double d = 0;
  auto r = std::from_chars(from, p, d);
  if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return nullptr;
  number->kind = Number::kFloat;
  number->value = d;
  return p;
}

}  // namespace history
