#include "report/history_print.h"

#include <cstring>

#include "os/console.h"
#include "report/history_layout.h"
#include "report/texts.h"

namespace report {

namespace {

// One output line, built whole and written with one call. Room for the
// longest row: every text at three UTF-8 bytes per code page 437 byte,
// quotes doubled.
struct HOUT {
  char B[16384];
  std::size_t N = 0;

  void put(const char* p, std::size_t n) {
    if (n > sizeof B - N) n = sizeof B - N;
    std::memcpy(B + N, p, n);
    N += n;
  }
  void put(const char* s) { put(s, std::strlen(s)); }
  void put(console::TEXT t) { put(t.bytes, t.count); }
  void chr(char c) { put(&c, 1); }
  void spaces(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) chr(' ');
  }
  void num(ULONG v) {
    char d[12];
    int k = std::snprintf(d, sizeof d, "%lu", static_cast<unsigned long>(v));
    put(d, static_cast<std::size_t>(k));
  }
  // Code page 437 bytes as UTF-8.
  void text(const char* p, std::size_t n) {
    std::size_t room = (sizeof B - N) / os::ConsoleMaxOut(1);
    if (n > room) n = room;
    N += os::ConsoleConvert(reinterpret_cast<const unsigned char*>(p), n, B + N);
  }
  void out(std::FILE* f) const { std::fwrite(B, 1, N, f); }
};

template <unsigned K>
std::size_t TRIMR(const HTEXT<K>& t) {
  std::size_t n = t.n;
  while (n > 0 && t.b[n - 1] == ' ') --n;
  return n;
}

// Test n's failure in a few words ("VORLA003.TMP write"), from its
// failure line or else from its cells; false when it did not fail.
bool FAILOF(const HROW& r, int n, HOUT& o) {
  const HFAILS& f = r.FAILS[n];
  const char* step = nullptr;
  if (!f.LINE.n) {
    if (r.WRITE[n].KIND == HFAIL) step = "write";
    else if (r.READ[n].KIND == HFAIL) step = "read";
    else if (r.WRITE[n].KIND != HBLANK && r.READ[n].KIND != HBLANK) return false;
  }
  o.put(MSGTMP);
  o.chr(static_cast<char>('1' + n));
  o.put(MSGTMS);
  if (f.LINE.n) {
    o.chr(' ');
    o.text(f.STEP.b, f.STEP.n);
  } else if (step) {
    o.chr(' ');
    o.put(step);
  }
  return true;
}

void LINES(const HROW& r, HOUT& o) {
  o.put(r.FIRST == r.LAST ? "line " : "lines ");
  o.num(r.FIRST);
  if (r.FIRST == r.LAST) return;
  o.chr('-');
  o.num(r.LAST);
}

constexpr const char* kStates[] = {"complete", "failed", "cut short", "unreadable"};

// ---- table ----

constexpr std::size_t kSystem = 20;  // columns of the test system
constexpr std::size_t kBar = 12;     // columns of the bar
constexpr const char* kEighths[] = {"",
                                    "\xE2\x96\x8F", "\xE2\x96\x8E", "\xE2\x96\x8D", "\xE2\x96\x8C",
                                    "\xE2\x96\x8B", "\xE2\x96\x8A", "\xE2\x96\x89"};
constexpr const char* kFull = "\xE2\x96\x88";
constexpr const char* kEllipsis = "\xE2\x80\xA6";
constexpr char kMark = '*';  // on the disk figure of a run in the mode that measures the device

// Text in a column of width cells (one cell per byte, before the UTF-8
// conversion), left or right.
void CELLT(HOUT& o, const char* p, std::size_t n, std::size_t width, bool right) {
  if (right && n < width) o.spaces(width - n);
  o.text(p, n);
  if (!right && n < width) o.spaces(width - n);
  o.put("  ");
}

void BAR(HOUT& o, ULONG total, ULONG slow) {
  std::size_t eighths = 0;
  if (slow > 0 && total > 0) {
    eighths = static_cast<std::size_t>((static_cast<unsigned long long>(total) * kBar * 8 * 2 + slow) /
                                       (2ull * slow));
    if (eighths == 0) eighths = 1;
    if (eighths > kBar * 8) eighths = kBar * 8;
  }
  for (std::size_t i = 0; i < eighths / 8; ++i) o.put(kFull);
  o.put(kEighths[eighths % 8]);
  o.spaces(kBar - eighths / 8 - (eighths % 8 ? 1 : 0));
  o.put("  ");
}

// The columns before the status, widths in cells.
enum : unsigned char { CNUM, CDATE, CTIME, CDRIVE, CSYS, CCPU, CDISK, CWRITE, CREAD, CBAR };
struct COLUMN {
  const char* TITLE;
  std::size_t WIDTH;
  bool RIGHT;
};
constexpr COLUMN kColumns[] = {
    {"#", 5, true},        {"Date", 8, false},     {"Time", 8, false},
    {"Drive", 5, false},   {"Test system", kSystem, false}, {"CPU", 6, true},
    {"Disk", 6, true},     {"Write ms", 8, true},  {"Read ms", 8, true},
    {"Write + read", kBar, false},
};

void COL(HOUT& o, int c, const char* p, std::size_t n) {
  CELLT(o, p, n, kColumns[c].WIDTH, kColumns[c].RIGHT);
}
void COLN(HOUT& o, int c, bool has, ULONG v) {
  char d[12] = "";
  int k = has ? std::snprintf(d, sizeof d, "%lu", static_cast<unsigned long>(v)) : 0;
  COL(o, c, d, static_cast<std::size_t>(k));
}
// The disk figure, and the mark right after it.
void DISKC(HOUT& o, const char* p, std::size_t n, bool mark) {
  COL(o, CDISK, p, n);
  o.N -= 2;
  o.chr(mark ? kMark : ' ');
  o.put("  ");
}

void TABHDR(HPRINT& pr) {
  HOUT o;
  for (int c = CNUM; c < CDISK; ++c) COL(o, c, kColumns[c].TITLE, std::strlen(kColumns[c].TITLE));
  DISKC(o, kColumns[CDISK].TITLE, std::strlen(kColumns[CDISK].TITLE), false);
  for (int c = CWRITE; c <= (pr.BARS ? CBAR : CREAD); ++c)
    COL(o, c, kColumns[c].TITLE, std::strlen(kColumns[c].TITLE));
  o.put("Status\n");
  o.out(pr.OUT);
}

void TABROW(HPRINT& pr, const HROW& r) {
  HOUT o;
  HSTATE st = HSTAT(r);
  COLN(o, CNUM, !r.UNREAD, r.NUMBER);
  COL(o, CDATE, r.DATE.b, r.DATE.n);
  COL(o, CTIME, r.TIME.b, r.TIME.n);
  COL(o, CDRIVE, &r.DRIVE, r.DRIVE ? 1 : 0);

  // Trimmed, and cut to fit with an ellipsis.
  const HTEXT<51>& sys = r.FIELDS[0];
  std::size_t from = 0, to = TRIMR(sys);
  while (from < to && sys.b[from] == ' ') ++from;
  if (to - from > kSystem) {
    o.text(sys.b + from, kSystem - 1);
    o.put(kEllipsis);
    o.put("  ");
  } else {
    COL(o, CSYS, sys.b + from, to - from);
  }

  COL(o, CCPU, r.CPU.b, r.CPU.n);
  if (r.NOTRTD) DISKC(o, "n/a", 3, r.SYNC);
  else DISKC(o, r.DISK.b, r.DISK.n, r.SYNC);
  pr.MARK = pr.MARK || r.SYNC;

  ULONG w = 0, rd = 0;
  bool hw = HSUM(r.WRITE, &w), hr = HSUM(r.READ, &rd);
  COLN(o, CWRITE, hw, w);
  COLN(o, CREAD, hr, rd);
  if (pr.BARS) BAR(o, st == HCOMPLETE ? w + rd : 0, pr.SLOW);

  o.put(kStates[st]);
  if (st == HFAILED) {
    const char* sep = ": ";
    for (int n = 0; n < HTESTS; ++n) {
      std::size_t at = o.N;
      o.put(sep);
      if (FAILOF(r, n, o)) sep = ", ";
      else o.N = at;
    }
  } else if (st == HCUTSHORT && r.WHY.n) {
    o.put(": ");
    o.text(r.WHY.b, r.WHY.n);
  } else if (st == HUNREAD) {
    o.put(" (");
    LINES(r, o);
    o.chr(')');
  }
  o.chr('\n');
  o.out(pr.OUT);
}

// ---- CSV ----

constexpr const char* kCsvHead =
    "number,first_line,last_line,date,time,operating_system,drive,"
    "test_system,drive_type,controller_type,conducted_by,remarks_1,remarks_2,remarks_3,"
    "cpu,disk,mode,"
    "write_1,write_10,write_100,write_1000,write_10000,"
    "read_1,read_10,read_100,read_1000,read_10000,"
    "write_total,read_total,status,detail\r\n";

// A field, quoted when it holds a comma, a quote or a line end.
void CSVT(HOUT& o, const char* p, std::size_t n) {
  bool quote = false;
  for (std::size_t i = 0; i < n && !quote; ++i)
    quote = p[i] == ',' || p[i] == '"' || p[i] == '\r' || p[i] == '\n';
  if (!quote) {
    o.text(p, n);
    o.chr(',');
    return;
  }
  o.chr('"');
  std::size_t from = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != '"') continue;
    o.text(p + from, i + 1 - from);
    o.chr('"');
    from = i + 1;
  }
  o.text(p + from, n - from);
  o.put("\",");
}
void CSVN(HOUT& o, bool has, ULONG v) {
  if (has) o.num(v);
  o.chr(',');
}

void CSVCEL(HOUT& o, const HCELL& c) {
  if (c.KIND == HTIME) o.num(c.MS);
  else if (c.KIND == HFAIL) o.put("failed");
  o.chr(',');
}

// The cut reason, then each failure: its line, or what the cells say.
void DETAIL(HOUT& o, const HROW& r) {
  HOUT d;
  const char* sep = "";
  if (r.UNREAD) LINES(r, d);
  if (r.CUT) {
    d.put(r.WHY.b, r.WHY.n);
    sep = "; ";
  }
  for (int n = 0; n < HTESTS; ++n) {
    std::size_t at = d.N;
    d.put(sep);
    if (r.FAILS[n].LINE.n) d.put(r.FAILS[n].LINE.b, r.FAILS[n].LINE.n);
    else if (!FAILOF(r, n, d)) {
      d.N = at;
      continue;
    }
    sep = "; ";
  }
  CSVT(o, d.B, d.N);
}

void CSVROW(HPRINT& pr, const HROW& r) {
  HOUT o;
  CSVN(o, !r.UNREAD, r.NUMBER);
  CSVN(o, true, r.FIRST);
  CSVN(o, true, r.LAST);
  CSVT(o, r.DATE.b, r.DATE.n);
  CSVT(o, r.TIME.b, r.TIME.n);
  CSVT(o, r.OSYS.b, r.OSYS.n);
  CSVT(o, &r.DRIVE, r.DRIVE ? 1 : 0);
  for (const HTEXT<51>& f : r.FIELDS) CSVT(o, f.b, TRIMR(f));
  CSVT(o, r.CPU.b, r.CPU.n);
  CSVT(o, r.DISK.b, r.DISK.n);
  o.put(r.SYNC ? "sync," : r.WHOLE ? "cached," : ",");
  for (const HCELL& c : r.WRITE) CSVCEL(o, c);
  for (const HCELL& c : r.READ) CSVCEL(o, c);
  ULONG w = 0, rd = 0;
  bool hw = HSUM(r.WRITE, &w);
  bool hr = HSUM(r.READ, &rd);
  CSVN(o, hw, w);
  CSVN(o, hr, rd);
  o.put(kStates[HSTAT(r)]);
  o.chr(',');
  DETAIL(o, r);
  --o.N;  // no comma after the last field
  o.put("\r\n");
  o.out(pr.OUT);
}

}  // namespace

void HPRINI(HPRINT& pr, std::FILE* out, bool csv, bool bars) {
  pr = HPRINT{out, csv, bars && !csv, 0, 0, false, false};
  os::ConsoleInit();
  if (csv) std::fputs(kCsvHead, out);
}

void HPRSLW(const HROW& row, void* print) {
  auto& pr = *static_cast<HPRINT*>(print);
  ULONG w = 0, r = 0;
  if (HSTAT(row) == HCOMPLETE && HSUM(row.WRITE, &w) && HSUM(row.READ, &r) && w + r > pr.SLOW)
    pr.SLOW = w + r;
}

void HPRROW(const HROW& row, void* print) {
  auto& pr = *static_cast<HPRINT*>(print);
  ++pr.ROWS;
  if (pr.CSV) return CSVROW(pr, row);
  if (!pr.HEAD) {
    TABHDR(pr);
    pr.HEAD = true;
  }
  TABROW(pr, row);
}

void HPREND(HPRINT& pr) {
  if (pr.MARK) {
    HOUT o;
    o.chr(kMark);
    o.chr(' ');
    o.put(LINEOF(MSGMOD, 0));
    o.chr('\n');
    o.out(pr.OUT);
  }
  std::fflush(pr.OUT);
}

}  // namespace report
