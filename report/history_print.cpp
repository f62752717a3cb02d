#include "report/history_print.h"

#include <cstring>
#include <string>
#include <string_view>

#include "os/cp437.h"
#include "os/terminal_text.h"
#include "report/history_layout.h"
#include "report/record.h"
#include "report/texts.h"

namespace report {

namespace {

// One output line, built whole and written with one call. Room for the
// longest row: every text at three UTF-8 bytes per code page 437 byte,
// quotes doubled.
struct OutLine {
  char bytes[16384];
  std::size_t length = 0;

  void put(const char* p, std::size_t n) {
    if (n > sizeof bytes - length) n = sizeof bytes - length;
    std::memcpy(bytes + length, p, n);
    length += n;
  }
  void put(const char* s) { put(s, std::strlen(s)); }
  void put(console::Text t) { put(t.bytes, t.count); }
  void chr(char c) { put(&c, 1); }
  void spaces(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) chr(' ');
  }
  void num(std::uint32_t v) {
    char d[12];
    int k = std::snprintf(d, sizeof d, "%lu", static_cast<unsigned long>(v));
    put(d, static_cast<std::size_t>(k));
  }
  // Code page 437 bytes as UTF-8.
  void text(const char* p, std::size_t n) {
    std::size_t room = (sizeof bytes - length) / os::Cp437Utf8Max(1);
    if (n > room) n = room;
    length += os::Cp437ToUtf8(reinterpret_cast<const unsigned char*>(p), n, bytes + length);
  }
  // The same for the table read on a terminal: a control byte from the
  // file (a name typed into the form may hold one) escaped. The CSV keeps
  // the bytes.
  void shown(const char* p, std::size_t n) {
    std::string safe = os::TerminalSafe(os::Cp437ToUtf8(std::string_view(p, n)));
    put(safe.data(), safe.size());
  }
  void out(std::FILE* f) const { std::fwrite(bytes, 1, length, f); }
};

template <unsigned K>
std::size_t TrimmedLength(const KeptText<K>& t) {
  std::size_t n = t.n;
  while (n > 0 && t.b[n - 1] == ' ') --n;
  return n;
}

// Test n's failure in a few words ("VORLA003.TMP write"), from its
// failure line or else from its cells; false when it did not fail.
bool PutFailure(const HistoryRow& r, int n, OutLine& o) {
  const FailureLine& f = r.failures[n];
  const char* step = nullptr;
  if (!f.line.n) {
    if (r.write[n].kind == CellKind::kFailed) step = "write";
    else if (r.read[n].kind == CellKind::kFailed) step = "read";
    else if (r.write[n].kind != CellKind::kBlank && r.read[n].kind != CellKind::kBlank) return false;
  }
  char name[kTestFileNameLength];
  PutTestFileName(n, name);
  o.put(name, sizeof name);
  if (f.line.n) {
    o.chr(' ');
    o.shown(f.step.b, f.step.n);
  } else if (step) {
    o.chr(' ');
    o.put(step);
  }
  return true;
}

void PutLines(const HistoryRow& r, OutLine& o) {
  o.put(r.first == r.last ? "line " : "lines ");
  o.num(r.first);
  if (r.first == r.last) return;
  o.chr('-');
  o.num(r.last);
}

// The word for a row's state: the record's own for the ends of a run.
constexpr const char* StateWord(RowState state) {
  switch (state) {
    case RowState::kComplete:
      return StatusWord(RunStatus::kComplete);
    case RowState::kFailed:
      return StatusWord(RunStatus::kFailed);
    case RowState::kCutShort:
      return StatusWord(RunStatus::kCutShort);
    case RowState::kUnread:
      return "unreadable";
  }
  return "";
}

// ---- table ----

constexpr std::size_t kSystem = 20;  // columns of the test system
constexpr std::size_t kBar = 12;     // columns of the bar
constexpr const char* kEighths[] = {"",
                                    "\xE2\x96\x8F",
                                    "\xE2\x96\x8E",
                                    "\xE2\x96\x8D",
                                    "\xE2\x96\x8C",
                                    "\xE2\x96\x8B",
                                    "\xE2\x96\x8A",
                                    "\xE2\x96\x89"};
constexpr const char* kFull = "\xE2\x96\x88";
constexpr const char* kEllipsis = "\xE2\x80\xA6";
constexpr char kMark = '*';  // on the disk figure of a run in the mode that measures the device

// Text in a column of width cells (one cell per byte, before the UTF-8
// conversion), left or right.
void PutCell(OutLine& o, const char* p, std::size_t n, std::size_t width, bool right) {
  if (right && n < width) o.spaces(width - n);
  o.shown(p, n);
  if (!right && n < width) o.spaces(width - n);
  o.put("  ");
}

void PutBar(OutLine& o, std::uint32_t total, std::uint32_t slow) {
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
enum : unsigned char {
  kNumberColumn,
  kDateColumn,
  kTimeColumn,
  kDriveColumn,
  kSystemColumn,
  kCpuColumn,
  kDiskColumn,
  kWriteColumn,
  kReadColumn,
  kBarColumn
};
struct Column {
  const char* title;
  std::size_t width;
  bool right;
};
constexpr Column kColumns[] = {
    {"#", 5, true},
    {"Date", 8, false},
    {"Time", 8, false},
    {"Drive", 5, false},
    {"Test system", kSystem, false},
    {"CPU", 6, true},
    {"Disk", 6, true},
    {"Write ms", 8, true},
    {"Read ms", 8, true},
    {"Write + read", kBar, false},
};

void PutColumn(OutLine& o, int c, const char* p, std::size_t n) {
  PutCell(o, p, n, kColumns[c].width, kColumns[c].right);
}
void PutNumberColumn(OutLine& o, int c, bool has, std::uint32_t v) {
  char d[12] = "";
  int k = has ? std::snprintf(d, sizeof d, "%lu", static_cast<unsigned long>(v)) : 0;
  PutColumn(o, c, d, static_cast<std::size_t>(k));
}
// The disk figure, and the mark right after it.
void PutDiskColumn(OutLine& o, const char* p, std::size_t n, bool mark) {
  PutColumn(o, kDiskColumn, p, n);
  o.length -= 2;
  o.chr(mark ? kMark : ' ');
  o.put("  ");
}

void PrintTableHeader(HistoryPrinter& pr) {
  OutLine o;
  for (int c = kNumberColumn; c < kDiskColumn; ++c)
    PutColumn(o, c, kColumns[c].title, std::strlen(kColumns[c].title));
  PutDiskColumn(o, kColumns[kDiskColumn].title, std::strlen(kColumns[kDiskColumn].title), false);
  for (int c = kWriteColumn; c <= (pr.bars ? kBarColumn : kReadColumn); ++c)
    PutColumn(o, c, kColumns[c].title, std::strlen(kColumns[c].title));
  o.put("Status\n");
  o.out(pr.out);
}

void PrintTableRow(HistoryPrinter& pr, const HistoryRow& r) {
  OutLine o;
  RowState st = StateOf(r);
  PutNumberColumn(o, kNumberColumn, !r.unread, r.number);
  PutColumn(o, kDateColumn, r.date.b, r.date.n);
  PutColumn(o, kTimeColumn, r.time.b, r.time.n);
  PutColumn(o, kDriveColumn, &r.drive, r.drive ? 1 : 0);

  // Trimmed, and cut to fit with an ellipsis.
  const KeptText<kWidestField>& sys = r.fields[0];
  std::size_t from = 0, to = TrimmedLength(sys);
  while (from < to && sys.b[from] == ' ') ++from;
  if (to - from > kSystem) {
    o.shown(sys.b + from, kSystem - 1);
    o.put(kEllipsis);
    o.put("  ");
  } else {
    PutColumn(o, kSystemColumn, sys.b + from, to - from);
  }

  PutColumn(o, kCpuColumn, r.cpu.b, r.cpu.n);
  if (r.not_rated) PutDiskColumn(o, kNotRatedShort.bytes, kNotRatedShort.count, r.sync);
  else PutDiskColumn(o, r.disk.b, r.disk.n, r.sync);
  pr.marked = pr.marked || r.sync;

  std::uint32_t w = 0, rd = 0;
  bool hw = SumTimes(r.write, &w), hr = SumTimes(r.read, &rd);
  PutNumberColumn(o, kWriteColumn, hw, w);
  PutNumberColumn(o, kReadColumn, hr, rd);
  if (pr.bars) PutBar(o, st == RowState::kComplete ? w + rd : 0, pr.slowest);

  o.put(StateWord(st));
  if (st == RowState::kFailed) {
    const char* sep = ": ";
    for (int n = 0; n < kTestCount; ++n) {
      std::size_t at = o.length;
      o.put(sep);
      if (PutFailure(r, n, o)) sep = ", ";
      else o.length = at;
    }
  } else if (st == RowState::kCutShort && r.why.n) {
    o.put(": ");
    o.shown(r.why.b, r.why.n);
  } else if (st == RowState::kUnread) {
    o.put(" (");
    PutLines(r, o);
    o.chr(')');
  }
  o.chr('\n');
  o.out(pr.out);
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
void PutCsvText(OutLine& o, const char* p, std::size_t n) {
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
void PutCsvNumber(OutLine& o, bool has, std::uint32_t v) {
  if (has) o.num(v);
  o.chr(',');
}

void PutCsvCell(OutLine& o, const TimeCell& c) {
  if (c.kind == CellKind::kTime) o.num(c.ms);
  else if (c.kind == CellKind::kFailed) o.put(kFailedText);
  o.chr(',');
}

// The cut reason, then each failure: its line, or what the cells say.
void PutDetail(OutLine& o, const HistoryRow& r) {
  OutLine d;
  const char* sep = "";
  if (r.unread) PutLines(r, d);
  if (r.cut) {
    d.put(r.why.b, r.why.n);
    sep = "; ";
  }
  for (int n = 0; n < kTestCount; ++n) {
    std::size_t at = d.length;
    d.put(sep);
    if (r.failures[n].line.n) d.put(r.failures[n].line.b, r.failures[n].line.n);
    else if (!PutFailure(r, n, d)) {
      d.length = at;
      continue;
    }
    sep = "; ";
  }
  PutCsvText(o, d.bytes, d.length);
}

void PrintCsvRow(HistoryPrinter& pr, const HistoryRow& r) {
  OutLine o;
  PutCsvNumber(o, !r.unread, r.number);
  PutCsvNumber(o, true, r.first);
  PutCsvNumber(o, true, r.last);
  PutCsvText(o, r.date.b, r.date.n);
  PutCsvText(o, r.time.b, r.time.n);
  PutCsvText(o, r.operating_system.b, r.operating_system.n);
  PutCsvText(o, &r.drive, r.drive ? 1 : 0);
  for (const KeptText<kWidestField>& f : r.fields) PutCsvText(o, f.b, TrimmedLength(f));
  PutCsvText(o, r.cpu.b, r.cpu.n);
  PutCsvText(o, r.disk.b, r.disk.n);
  o.put(r.sync ? "sync," : r.whole ? "cached," : ",");
  for (const TimeCell& c : r.write) PutCsvCell(o, c);
  for (const TimeCell& c : r.read) PutCsvCell(o, c);
  std::uint32_t w = 0, rd = 0;
  bool hw = SumTimes(r.write, &w);
  bool hr = SumTimes(r.read, &rd);
  PutCsvNumber(o, hw, w);
  PutCsvNumber(o, hr, rd);
  o.put(StateWord(StateOf(r)));
  o.chr(',');
  PutDetail(o, r);
  --o.length;  // no comma after the last field
  o.put("\r\n");
  o.out(pr.out);
}

}  // namespace

void BeginPrinting(HistoryPrinter& pr, std::FILE* out, bool csv, bool bars) {
  pr = HistoryPrinter{out, csv, bars && !csv, 0, 0, false, false};
  if (csv) std::fputs(kCsvHead, out);
}

void FindSlowest(const HistoryRow& row, void* print) {
  auto& pr = *static_cast<HistoryPrinter*>(print);
  std::uint32_t w = 0, r = 0;
  if (StateOf(row) == RowState::kComplete && SumTimes(row.write, &w) && SumTimes(row.read, &r) &&
      w + r > pr.slowest)
    pr.slowest = w + r;
}

void PrintRow(const HistoryRow& row, void* print) {
  auto& pr = *static_cast<HistoryPrinter*>(print);
  ++pr.rows;
  if (pr.csv) return PrintCsvRow(pr, row);
  if (!pr.header_out) {
    PrintTableHeader(pr);
    pr.header_out = true;
  }
  PrintTableRow(pr, row);
}

void EndPrinting(HistoryPrinter& pr) {
  if (pr.marked) {
    OutLine o;
    o.chr(kMark);
    o.chr(' ');
    o.put(LineOf(kSyncModeText, 0));
    o.chr('\n');
    o.out(pr.out);
  }
  std::fflush(pr.out);
}

}  // namespace report
