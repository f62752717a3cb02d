#include "history/csv_line.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "history/characters.h"

namespace history {

namespace {

// The bytes a text cannot hold as they are: those that want it quoted,
// and those beyond ASCII, which may be no whole character.
constexpr struct NotPlain {
  bool is[256] = {};
  constexpr NotPlain() {
    for (char c : {',', '"', '\r', '\n'}) is[static_cast<unsigned char>(c)] = true;
    for (int c = 0x80; c < 0x100; ++c) is[c] = true;
  }
} kNotPlain;

}  // namespace

bool CsvLine::Plain(std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
#if defined(__SSE2__)
  // Sixteen bytes at a time where the processor has SSE2: those beyond
  // ASCII by their high bits.
  const __m128i comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r'),
                lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (_mm_movemask_epi8(_mm_or_si128(hit, v)) != 0) return false;
  }
#endif
  bool plain = true;
  for (; p < end; ++p) plain &= !kNotPlain.is[static_cast<unsigned char>(*p)];
  return plain;
}

void CsvLine::Quoted(std::string_view raw) {
  bool ascii = true, quote = false;
  for (char c : raw) {
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
  }
  thread_local std::string kept;  // its room kept from text to text
  std::string_view s = raw;
  if (!ascii) {
    kept.clear();
    AppendWellFormed(raw, kept);
    s = kept;
  }
  char* at = Value(2 * s.size() + 2);  // each byte a quote doubled, at most
  if (quote) *at++ = '"';
  for (char c : s) {
    if (c == '"') *at++ = '"';
    *at++ = c;
  }
  if (quote) *at++ = '"';
  size_ = static_cast<std::size_t>(at - line_.data());
}

void CsvLine::Grow(std::size_t n) { line_.resize(2 * line_.size() + n + 64); }

void CsvLine::Exact(bool has, double v) {
  char* at = Value(32);
  if (has) size_ = static_cast<std::size_t>(std::to_chars(at, at + 32, v).ptr - line_.data());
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
