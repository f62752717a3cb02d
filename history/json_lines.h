// A strict JSON parser (RFC 8259) for one line of a record, calling its
// handler with each value as it comes, texts as views: the line's own
// bytes where they hold no escape, else unescaped into a buffer of the
// parser's; every view stays valid until the next parse. Every text must
// be well-formed UTF-8; one value, then only white space.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace history {

// What the handler is called with; each returns false to stop (the
// parse then fails).
class JsonHandler {
 public:
  virtual ~JsonHandler() = default;
  virtual bool Null() = 0;
  virtual bool Bool(bool value) = 0;
  // An integer that fits: its magnitude, and whether it is below zero.
  virtual bool Integer(std::uint64_t magnitude, bool negative) = 0;
  // A number with a fraction or an exponent, or too large for an integer.
  virtual bool Float(double value) = 0;
  virtual bool String(std::string_view text) = 0;
  virtual bool StartObject() = 0;
  virtual bool Key(std::string_view key) = 0;
  virtual bool EndObject() = 0;
  virtual bool StartArray() = 0;
  virtual bool EndArray() = 0;
};

// H: a JsonHandler, best of a final class, whose calls are then made
// straight.
class JsonParser {
 public:
  // Whether the text is one JSON value, each part of it given to handler.
  template <typename H>
  bool Parse(std::string_view text, H& handler);

 private:
  // Deeper than any record; the handler refuses far less deep.
  static constexpr int kDeepest = 64;
  struct Number {
    enum Kind : unsigned char { kInteger, kNegative, kFloat } kind;
    std::uint64_t magnitude;
    double value;
  };

  const char* Space(const char* p) const {
    while (p < end_ && static_cast<unsigned char>(*p) <= ' ' &&
           (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
      ++p;
    return p;
  }
  // Each of these reads what starts at p, and gives where it ends, or
  // null when it is not what it should be.
  // A string, its opening quote at p: most are plain, found here.
  const char* Text(const char* p, std::string_view* out) {
    const char* from = p + 1;
#if defined(__SSE2__)
    // Most end within sixteen bytes: told by their quote coming before
    // any other byte that ends a plain run.
    if (end_ - from >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      const auto quote = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
      const auto other = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_cmplt_epi8(v, _mm_set1_epi8(' ')))));
      const unsigned ends = quote | other;
      if (ends & quote & (0u - ends)) {
        const auto n = static_cast<std::size_t>(std::countr_zero(quote));
        *out = std::string_view(from, n);
        return from + n + 1;
      }
    }
#endif
    const char* at = PlainEnd(from, end_);
    if (at < end_ && *at == '"') {
      *out = std::string_view(from, static_cast<std::size_t>(at - from));
      return at + 1;
    }
    return TextOn(from, at, out);
  }
  // The rest of a string from where its plain start ends.
  const char* TextOn(const char* from, const char* at, std::string_view* out);
  // An escape, its backslash at p, unescaped onto the scratch.
  const char* Escape(const char* p);
  const char* ScanNumber(const char* p, Number* number);
  // Past the digits at p, their value (exact up to 19 of them) into value.
  const char* Digits(const char* p, std::uint64_t* value) const;
  // A member's key, the colon and the white space after it.
  template <typename H>
  const char* Key(const char* p, H& h) {
    std::string_view key;
    if (p >= end_ || *p != '"' || !(p = Text(p, &key)) || !h.Key(key)) return nullptr;
    p = Space(p);
    if (p >= end_ || *p != ':') return nullptr;
    return Space(p + 1);
  }

  // The first byte at or after p that ends a string's plain run: a quote,
  // a backslash, a control character or a byte beyond ASCII; end when
  // there is none. Sixteen bytes at a time where the processor has SSE2
  // (compared as signed bytes, those beyond ASCII are below a space too),
  // then byte by byte.
  static const char* PlainEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(' ');
    for (; end - p >= 16; p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                       _mm_cmplt_epi8(v, space));
      if (const int mask = _mm_movemask_epi8(hit)) return p + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    for (; p < end; ++p) {
      auto c = static_cast<unsigned char>(*p);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return p;
    }
    return end;
  }

  const char* begin_ = nullptr;
  const char* end_ = nullptr;
  // The texts with escapes of this parse, one after the other: room for
  // the whole line is made at the first (no text unescaped is longer than
  // it was written), so that none moves while the parse goes on.
  std::string scratch_;
  bool unescaped_ = false;
};

// One loop over the values, the containers open on a stack of its own.
template <typename H>
bool JsonParser::Parse(std::string_view text, H& h) {
  begin_ = text.data();
  end_ = text.data() + text.size();
  unescaped_ = false;
  bool array[kDeepest];  // each container open: whether it is an array
  int depth = 0;
  const char* p = Space(begin_);
  for (;;) {
    // A value at p.
    if (p >= end_) return false;
    switch (*p) {
      case '{':
      case '[': {
        const bool is_array = *p == '[';
        if (depth == kDeepest || !(is_array ? h.StartArray() : h.StartObject())) return false;
        p = Space(p + 1);
        if (p < end_ && *p == (is_array ? ']' : '}')) {
          ++p;
          if (!(is_array ? h.EndArray() : h.EndObject())) return false;
          break;
        }
        array[depth++] = is_array;
        if (!is_array && !(p = Key(p, h))) return false;
        continue;
      }
      case '"': {
        std::string_view s;
        if (!(p = Text(p, &s)) || !h.String(s)) return false;
        break;
      }
      case 't':
        if (end_ - p < 4 || std::memcmp(p, "true", 4) != 0 || !h.Bool(true)) return false;
        p += 4;
        break;
      case 'f':
        if (end_ - p < 5 || std::memcmp(p, "false", 5) != 0 || !h.Bool(false)) return false;
        p += 5;
        break;
      case 'n':
        if (end_ - p < 4 || std::memcmp(p, "null", 4) != 0 || !h.Null()) return false;
        p += 4;
        break;
      default: {
        Number n;
        if (!(p = ScanNumber(p, &n))) return false;
        if (!(n.kind == Number::kFloat ? h.Float(n.value)
                                       : h.Integer(n.magnitude, n.kind == Number::kNegative)))
          return false;
        break;
      }
    }
    // After a value: the next in its container, or the container's end.
    for (;;) {
      if (depth == 0) return Space(p) == end_;
      p = Space(p);
      if (p >= end_) return false;
      const bool is_array = array[depth - 1];
      if (*p == ',') {
        p = Space(p + 1);
        if (!is_array && !(p = Key(p, h))) return false;
        break;
      }
      if (*p != (is_array ? ']' : '}')) return false;
      ++p;
      --depth;
      if (!(is_array ? h.EndArray() : h.EndObject())) return false;
    }
  }
}

}  // namespace history
