#include "report/history_parse.h"

#include "report/history_layout.h"
#include "report/texts.h"

namespace report {

namespace {

using console::TEXT;

constexpr TEXT kSeparator = LINEOF(MSG21A, 0);
constexpr TEXT kBanner = LINEOF(MSG20A, 0);

bool IS(const char* p, std::size_t n, TEXT text) {
  return n == text.count && std::memcmp(p, text.bytes, n) == 0;
}

bool BLANK(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\t') return false;
  return true;
}

bool PRINTS(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    auto b = static_cast<unsigned char>(p[i]);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

// Where the cut line's text starts in a line, or n when it is not there.
std::size_t CUTAT(const char* p, std::size_t n) {
  for (std::size_t i = 0; i + MSGCUT.count <= n; ++i) {
    const void* r = std::memchr(p + i, MSGCUT.bytes[0], n - i);
    if (!r) break;
    i = static_cast<std::size_t>(static_cast<const char*>(r) - p);
    if (i + MSGCUT.count <= n && std::memcmp(p + i, MSGCUT.bytes, MSGCUT.count) == 0) return i;
  }
  return n;
}

// The reason of a cut line whose text starts at p.
bool CUTWHY(HROW& row, const char* p, std::size_t n) {
  const char* why = p + MSGCUT.count;
  std::size_t len = n - MSGCUT.count;
  if (!PRINTS(why, len)) return false;
  row.CUT = true;
  row.WHY.set(why, len);
  return true;
}

// The open row, if any, ends.
void EMIT(HPARSE& s) {
  if (s.IN) {
    s.IN = false;
    s.SINK(s.ROW, s.CTX);
  }
  if (s.JUNK) {
    s.JUNK = false;
    s.ROW = HROW{};
    s.ROW.UNREAD = true;
    s.ROW.FIRST = s.JFIRST;
    s.ROW.LAST = s.JLAST;
    s.SINK(s.ROW, s.CTX);
  }
}

void BEGIN(HPARSE& s) {
  s.ROW = HROW{};
  s.ROW.NUMBER = ++s.REPORTS;
  s.ROW.FIRST = s.ROW.LAST = s.LINENO;
  s.IN = true;
  s.ENDED = false;
  s.STEP = 0;
}

// Whether the line belongs to the open report: its next line of the
// layout, the cut line, or its last line cut off (perhaps with the cut
// line glued on).
bool INREP(HPARSE& s, const char* p, std::size_t n) {
  HROW& row = s.ROW;
  if (row.CUT) return false;
  if (!s.ENDED && HLAYLN(&s.STEP, p, n, false, row) == HFULL) return true;
  if (n >= MSGCUT.count && std::memcmp(p, MSGCUT.bytes, MSGCUT.count) == 0) return CUTWHY(row, p, n);
  if (s.ENDED) return false;
  std::size_t at = CUTAT(p, n);
  if (at < n && at > 0 && PRINTS(p + at, n - at) && HLAYLN(&s.STEP, p, at, true, row) != HNO) {
    s.ENDED = true;
    return CUTWHY(row, p + at, n - at);
  }
  if (HLAYLN(&s.STEP, p, n, true, row) != HPART) return false;
  s.ENDED = true;
  return true;
}

// One line without its end; longer than HLINCAP: only its length is known.
void ONE(HPARSE& s, const char* p, std::size_t n) {
  bool seen = n <= HLINCAP;
  if (seen) {
    if (IS(p, n, kSeparator)) return EMIT(s);
    if (IS(p, n, kBanner)) {
      EMIT(s);
      return BEGIN(s);
    }
    if (s.IN && INREP(s, p, n)) {
      s.ROW.LAST = s.LINENO;
      return;
    }
  }
  // Not the report's: the report ends before it.
  if (s.IN) EMIT(s);
  if (seen && BLANK(p, n)) return;
  if (!s.JUNK) {
    s.JUNK = true;
    s.JFIRST = s.LINENO;
  }
  s.JLAST = s.LINENO;
}

void LINE(HPARSE& s, const char* p, std::size_t n) {
  ++s.LINENO;
  if (n <= HLINCAP) {
    if (n > 0 && p[n - 1] == '\r') --n;
    // The next run's separator on the last line of a report cut off
    // without its CR LF.
    if (n > kSeparator.count &&
        std::memcmp(p + n - kSeparator.count, kSeparator.bytes, kSeparator.count) == 0) {
      ONE(s, p, n - kSeparator.count);
      return EMIT(s);
    }
  }
  ONE(s, p, n);
}

// Part of a line that goes on in the next piece.
void KEEP(HPARSE& s, const char* p, std::size_t n) {
  std::size_t room = HLINCAP - s.BLEN;
  std::size_t k = n < room ? n : room;
  std::memcpy(s.BUF + s.BLEN, p, k);
  s.BLEN += k;
  s.LLEN += n;
}

}  // namespace

HSTATE HSTAT(const HROW& row) {
  if (row.UNREAD) return HUNREAD;
  if (row.CUT || !row.WHOLE) return HCUTSHORT;
  if (row.NOTRTD) return HFAILED;
  for (int i = 0; i < HTESTS; ++i) {
    if (row.FAILS[i].LINE.n || row.WRITE[i].KIND != HTIME || row.READ[i].KIND != HTIME) return HFAILED;
  }
  return HCOMPLETE;
}

bool HSUM(const HCELL (&cells)[HTESTS], ULONG* ms) {
  ULONG total = 0;
  for (const HCELL& c : cells) {
    if (c.KIND != HTIME) return false;
    total += c.MS;
  }
  *ms = total;
  return true;
}

void HSTINI(HPARSE& s, HSINK sink, void* context) {
  s.SINK = sink;
  s.CTX = context;
  s.LINENO = 0;
  s.REPORTS = 0;
  s.IN = false;
  s.ENDED = false;
  s.STEP = 0;
  s.JUNK = false;
  s.JFIRST = s.JLAST = 0;
  s.LLEN = s.BLEN = 0;
}

void HSTFED(HPARSE& s, const char* bytes, std::size_t count) {
  const char* p = bytes;
  const char* end = bytes + count;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (!nl) return KEEP(s, p, static_cast<std::size_t>(end - p));
    std::size_t len = static_cast<std::size_t>(nl - p);
    if (s.LLEN == 0) {
      LINE(s, p, len);  // whole in this piece: read where it lies
    } else {
      KEEP(s, p, len);
      LINE(s, s.BUF, s.LLEN);
      s.LLEN = s.BLEN = 0;
    }
    p = nl + 1;
  }
}

void HSTEND(HPARSE& s) {
  if (s.LLEN) {
    LINE(s, s.BUF, s.LLEN);
    s.LLEN = s.BLEN = 0;
  }
  EMIT(s);
}

}  // namespace report
