#include "os/no_colour.h"

#include <cstring>

namespace os {

namespace {

constexpr unsigned char kEsc = 0x1b;

bool IsColour(int v) {
  return (v >= 30 && v <= 39) || (v >= 40 && v <= 49) || (v >= 90 && v <= 97) || (v >= 100 && v <= 107);
}

// The SGR sequence with parameter bytes p[0..n) and final "m", without its
// colours, into o; returns the end.
unsigned char* Sgr(const unsigned char* p, std::size_t n, unsigned char* o) {
  unsigned char* start = o;
  *o++ = kEsc;
  *o++ = '[';
  bool plain = true;
  for (std::size_t i = 0; i < n; ++i)
    plain = plain && ((p[i] >= '0' && p[i] <= '9') || p[i] == ';' || p[i] == ':');
  if (!plain) {
    // Private or intermediate bytes: not a colour sequence of ours.
    std::memcpy(o, p, n);
    o += n;
    *o++ = 'm';
    return o;
  }
  bool dropped = false, kept = false;
  int skip = 0;  // values that belong to an extended colour
  for (std::size_t i = 0; i <= n;) {
    std::size_t end = i;
    while (end < n && p[end] != ';') ++end;
    int v = 0;
    for (std::size_t k = i; k < end && p[k] != ':'; ++k) v = v < 1000 ? v * 10 + (p[k] - '0') : v;
    bool colour = skip > 0 || IsColour(v);
    if (skip > 0) {
      --skip;
    } else if ((v == 38 || v == 48) && std::memchr(p + i, ':', end - i) == nullptr && end < n) {
      // "38;5;n" and "38;2;r;g;b": the values after it go too.
      std::size_t next = end + 1;
      int kind = 0;
      while (next < n && p[next] >= '0' && p[next] <= '9') kind = kind * 10 + (p[next++] - '0');
      skip = kind == 5 ? 2 : kind == 2 ? 4 : 0;
    }
    if (colour) {
      dropped = true;
    } else {
      if (kept) *o++ = ';';
      std::memcpy(o, p + i, end - i);
      o += end - i;
      kept = true;
    }
    i = end + 1;
  }
  if (dropped && !kept) return start;
  if (!dropped) {
    o = start + 2;
    std::memcpy(o, p, n);
    o += n;
  }
  *o++ = 'm';
  return o;
}

}  // namespace

std::size_t DropColours(ColourCut& cut, const unsigned char* in, std::size_t n, unsigned char* out) {
  unsigned char* o = out;
  auto flush = [&] {
    std::memcpy(o, cut.held, cut.count);
    o += cut.count;
    cut.count = 0;
  };
  auto text = [&](unsigned char b) {
    if (b == kEsc) cut.held[cut.count++] = b;
    else *o++ = b;
  };
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char b = in[i];
    if (cut.count == 0) {
      text(b);
    } else if (cut.count == 1) {
      if (b == '[') {
        cut.held[cut.count++] = b;
      } else {
        flush();  // not a control sequence: unchanged
        text(b);
      }
    } else if (b >= 0x20 && b <= 0x3f) {
      if (cut.count == ColourCut::kHeld) {
        // Too long for a colour sequence of any program: passes as it is.
        flush();
        *o++ = b;
      } else {
        cut.held[cut.count++] = b;
      }
    } else if (b >= 0x40 && b <= 0x7e) {
      if (b == 'm') {
        o = Sgr(cut.held + 2, cut.count - 2, o);
        cut.count = 0;
      } else {
        flush();
        *o++ = b;
      }
    } else {
      flush();  // a control byte inside: the sequence passes as it is
      text(b);
    }
  }
  return static_cast<std::size_t>(o - out);
}

}  // namespace os
