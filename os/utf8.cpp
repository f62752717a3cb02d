#include "os/utf8.h"

namespace os {

namespace {

// The bytes that may follow each lead byte: its length, and the range of
// its second byte (later ones are 0x80 to 0xBF). The narrow ranges keep
// out overlong forms, surrogates and code points beyond U+10FFFF.
struct Lead {
  unsigned char first, last;  // the lead bytes
  unsigned char length;
  unsigned char low, high;  // the second byte
};
constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};
constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};

}  // namespace

Utf8Prefix ReadUtf8(const unsigned char* p, std::size_t n) {
  Utf8Prefix u;
  const Lead* lead = nullptr;
  for (const Lead& l : kLeads)
    if (p[0] >= l.first && p[0] <= l.last) lead = &l;
  if (!lead) return u;
  u.length = lead->length;
  char32_t character = p[0] & kLeadBits[lead->length];
  std::size_t i = 1;
  for (; i < lead->length && i < n; ++i) {
    unsigned char low = i == 1 ? lead->low : 0x80, high = i == 1 ? lead->high : 0xBF;
    if (p[i] < low || p[i] > high) break;
    character = character << 6 | (p[i] & 0x3F);
  }
  u.fitted = i;
  if (i == u.length) u.character = character;
  return u;
}

}  // namespace os
