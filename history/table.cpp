#include "history/table.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "history/characters.h"
#include "history/report_layout.h"
#include "os/terminal_text.h"
#include "report/grouped.h"
#include "report/spread.h"
#include "report/texts.h"

namespace history {

namespace {

using report::Grouped;
using report::MsOfNs;
using report::Spread;
using report::SpreadOf;

constexpr const char* kEighths[] = {"",
                                    "\xE2\x96\x8F",
                                    "\xE2\x96\x8E",
                                    "\xE2\x96\x8D",
                                    "\xE2\x96\x8C",
                                    "\xE2\x96\x8B",
                                    "\xE2\x96\x8A",
                                    "\xE2\x96\x89"};
constexpr const char* kFull = "\xE2\x96\x88";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // a column's text cut short
constexpr std::string_view kDots = "...";               // a detail line cut at the width
constexpr char kMark = '*';         // on the disk figure of a run in the mode that measures the device
constexpr std::size_t kIndent = 6;  // of a detail line
constexpr std::size_t kBarWidest = 16, kBarNarrowest = 4;
constexpr std::size_t kCutNarrowest = 6;  // a column cut to fit keeps at least this much
constexpr std::string_view kNotRated(report::kNotRatedShort.bytes, report::kNotRatedShort.count);

std::string Safe(std::string_view text) { return os::TerminalSafe(text); }

// What a cell is written from: a run, its number among the runs, and
// whether some run is in the mode that measures the device (the disk
// figures then keep a place for its mark).
struct Row {
  const Pool& pool;
  const Run& run;
  std::uint32_t number;
  bool marks;
  bool record() const { return run.origin == Origin::kRecord; }
};

std::string Total(const Run& r, bool write) {
  std::uint64_t ns = 0, ms = 0;
  bool all_ns = true, all_ms = true;
  for (const RunTest& t : r.tests) {
    const PhaseTime& p = write ? t.write : t.read;
    all_ns = all_ns && p.has_ns;
    all_ms = all_ms && p.has_ms;
    ns += p.ns;
    ms += p.ms;
  }
  if (r.origin == Origin::kRecord) return all_ns ? MsOfNs(ns) : "";
  return all_ms ? Grouped(ms) : "";
}

// Test n's write and read together.
std::string TestTotal(const Run& r, int n) {
  const RunTest& t = r.tests[n];
  if (r.origin == Origin::kRecord)
    return t.write.has_ns && t.read.has_ns ? MsOfNs(t.write.ns + t.read.ns) : "";
  return t.write.has_ms && t.read.has_ms ? Grouped(std::uint64_t{t.write.ms} + t.read.ms) : "";
}

// An exact figure of a record, or the figure as a report shows it.
std::string Figure(const Row& r, bool has, double exact, TextId shown) {
  if (!r.record()) return Safe(r.pool.Text(shown));
  return has ? Grouped(exact, 2) : std::string(kNotRated);
}

std::string DiskCell(const Row& r) {
  std::string s = Figure(r, r.run.has_disk, r.run.disk, r.run.disk_shown);
  if (!s.empty() && r.marks) s += r.run.sync ? kMark : ' ';
  return s;
}

template <int N>
std::string TestCell(const Row& r) {
  return TestTotal(r.run, N);
}

enum Column : int {
  kNumber,
  kDate,
  kTime,
  kHost,
  kDrive,
  kSystem,
  kModel,
  kCpu,
  kDisk,
  kWrite,
  kRead,
  kTest1,  // each test's write + read, on a wide terminal
  kTest2,
  kTest3,
  kTest4,
  kTest5,
  kStatus,
  kBar,  // drawn after the others, against the best figure
  kColumnCount
};
struct ColumnStyle {
  const char* title;
  bool right;
  bool cut;                           // may be cut to fit
  const char* narrow;                 // its title where the whole one does not fit
  std::string (*cell)(const Row& r);  // the cell of a run (a row of one)
};
// clang-format off
constexpr ColumnStyle kColumns[kColumnCount] = {
    {"#", true, false, nullptr, [](const Row& r) { return std::to_string(r.number); }},
    {"Date", false, false, nullptr, [](const Row& r) { return Safe(DateOf(r.pool, r.run)); }},
    {"Time", false, false, nullptr, [](const Row& r) { return Safe(TimeOf(r.pool, r.run)); }},
    {"Host", false, true, nullptr, [](const Row& r) { return Safe(r.pool.Text(r.run.host)); }},
    {"Dr", false, false, nullptr, [](const Row& r) { return r.run.drive ? Safe(std::string_view(&r.run.drive, 1)) : ""; }},
    {"Test system", false, true, "System", [](const Row& r) {
       std::string_view system = r.pool.Text(r.run.fields[0]);
       std::size_t from = system.find_first_not_of(' ');
       return from == std::string_view::npos ? std::string() : Safe(system.substr(from));
     }},
    {"Disk model", false, true, "Model", [](const Row& r) { return Safe(r.pool.Text(r.run.disk_model)); }},
    {"CPU", true, false, nullptr, [](const Row& r) { return Figure(r, r.run.has_cpu, r.run.cpu, r.run.cpu_shown); }},
    {"Disk", true, false, nullptr, DiskCell},
    {"Write ms", true, false, nullptr, [](const Row& r) { return Total(r.run, true); }},
    {"Read ms", true, false, nullptr, [](const Row& r) { return Total(r.run, false); }},
    {"T1 ms", true, false, nullptr, TestCell<0>},
    {"T2 ms", true, false, nullptr, TestCell<1>},
    {"T3 ms", true, false, nullptr, TestCell<2>},
    {"T4 ms", true, false, nullptr, TestCell<3>},
    {"T5 ms", true, false, nullptr, TestCell<4>},
    {"Status", false, false, nullptr, [](const Row& r) { return std::string(StateWord(r.run.state)); }},
    {"", false, false, nullptr, nullptr},
};
// clang-format on
// The order in which columns give way when the line is too long: cut to
// their narrowest first, then left out.
constexpr Column kCutFirst[] = {kModel, kSystem, kHost};
constexpr Column kLeaveOutFirst[] = {kTest5, kTest4, kTest3,  kTest2, kTest1, kModel,
                                     kBar,   kDrive, kSystem, kHost,  kTime};
static_assert(kTest5 - kTest1 + 1 == kTestCount, "a column for each test");

// The disk figure a row is compared by: exact from a record, as shown
// from a report (the report keeps its last digits only).
bool DiskFigure(const Pool& pool, const Run& r, double* figure) {
  if (r.origin == Origin::kRecord) {
    *figure = r.disk;
    return r.has_disk;
  }
  std::string_view shown = pool.Text(r.disk_shown);
  if (shown.empty() || shown == kNotRated) return false;
  *figure = std::strtod(std::string(shown).c_str(), nullptr);
  return true;
}

// Lines that are no run say so from where the date would be, so that
// their status does not widen the runs' status column.
std::string UnreadableLine(const Run& r) { return std::string(StateWord(r.state)) + " (" + LinesOf(r) + ")"; }

// What the line under a row says: why the run failed, was cut short or
// stopped, or where its report is damaged.
std::string DetailOf(const Pool& pool, const Run& r) {
  std::string detail(pool.Text(r.detail));
  if (r.state != State::kDamaged) return detail;
  std::string where = "line " + std::to_string(r.fault_line) + " is not as the report's layout has it";
  return detail.empty() ? where : where + "; " + detail;
}

std::string Bar(double figure, double best, std::size_t width) {
  std::size_t eighths = 0;
  if (best > 0 && figure > 0) {
    eighths = static_cast<std::size_t>(figure / best * static_cast<double>(width * 8) + 0.5);
    if (eighths == 0) eighths = 1;
    if (eighths > width * 8) eighths = width * 8;
  }
  std::string s;
  for (std::size_t i = 0; i < eighths / 8; ++i) s += kFull;
  s += kEighths[eighths % 8];
  return s;
}

void PutPadded(std::string& line, const std::string& text, std::size_t width, bool right) {
  std::size_t n = Columns(text);
  std::string cut = n > width ? CutTo(text, width, kEllipsis) : text;
  n = Columns(cut);
  if (right) line.append(width - n, ' ');
  line += cut;
  if (!right) line.append(width - n, ' ');
}

void PutLine(std::string line, std::size_t width, std::FILE* out) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (Columns(line) > width) line = CutTo(line, width, kDots);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out);
}

// The table's shape: which columns, how wide, with what between them.
struct Layout {
  bool marks = false;
  bool shown[kColumnCount] = {};
  std::size_t width[kColumnCount] = {};
  std::size_t gap = 2;

  std::size_t Total() const {
    std::size_t total = 0, count = 0;
    for (int c = 0; c < kColumnCount; ++c) {
      if (!shown[c]) continue;
      total += width[c];
      ++count;
    }
    return count ? total + gap * (count - 1) : 0;
  }
};

Layout FitColumns(const Pool& pool, const std::deque<Run>& runs, TableShape shape) {
  Layout l;
  std::vector<std::string_view> hosts;
  bool model = false;
  std::uint32_t number = 0;
  for (int c = 0; c < kColumnCount; ++c) l.width[c] = Columns(kColumns[c].title);
  for (const Run& r : runs) l.marks = l.marks || (IsRun(r.state) && r.sync);
  for (const Run& r : runs) {
    if (!IsRun(r.state)) continue;
    const Row row{pool, r, ++number, l.marks};
    for (int c = 0; c < kBar; ++c) {
      std::size_t n = Columns(kColumns[c].cell(row));
      if (n > l.width[c]) l.width[c] = n;
    }
    std::string_view host = pool.Text(r.host);
    if (!host.empty() && hosts.size() < 2 && (hosts.empty() || hosts[0] != host)) hosts.push_back(host);
    model = model || r.disk_model != 0;
  }
  for (int c = 0; c < kColumnCount; ++c) l.shown[c] = true;
  l.shown[kHost] = hosts.size() > 1;
  l.shown[kModel] = model;
  l.shown[kBar] = shape.bars;
  for (int c = kTest1; c <= kTest5; ++c) l.shown[c] = shape.per_test;
  l.width[kBar] = kBarWidest;

  // Columns cut to fit, further apart when they can be.
  const Layout natural = l;
  for (std::size_t gap : {2, 1}) {
    l = natural;
    l.gap = gap;
    l.shown[kBar] = false;
    for (Column c : kCutFirst) {
      while (l.shown[c] && l.Total() > shape.width && l.width[c] > kCutNarrowest) --l.width[c];
    }
    if (l.Total() <= shape.width) break;
  }
  // The bar takes what is left, up to its widest.
  if (shape.bars) {
    std::size_t used = l.Total() + l.gap;
    l.width[kBar] = used < shape.width ? std::min(kBarWidest, shape.width - used) : 0;
    l.shown[kBar] = l.width[kBar] >= kBarNarrowest;
  }
  for (Column c : kLeaveOutFirst) {
    if (l.Total() <= shape.width) break;
    l.shown[c] = false;
  }
  return l;
}

// The tests' own totals come only where they cut or leave out nothing
// else, the bar included.
Layout Fit(const Pool& pool, const std::deque<Run>& runs, TableShape shape) {
  TableShape without = shape;
  without.per_test = false;
  Layout base = FitColumns(pool, runs, without);
  if (!shape.per_test) return base;
  Layout wide = FitColumns(pool, runs, shape);
  for (int c = 0; c < kColumnCount; ++c) {
    if (c >= kTest1 && c <= kTest5) continue;
    if (wide.shown[c] != base.shown[c] || (base.shown[c] && wide.width[c] != base.width[c])) return base;
  }
  return wide.gap == base.gap ? wide : base;
}

void PrintHeader(const Layout& l, std::size_t width, std::FILE* out) {
  std::string line;
  bool first = true;
  for (int c = 0; c < kBar; ++c) {
    if (!l.shown[c]) continue;
    if (!first) line.append(l.gap, ' ');
    first = false;
    const ColumnStyle& column = kColumns[c];
    bool narrow = column.narrow && Columns(column.title) > l.width[c];
    PutPadded(line, narrow ? column.narrow : column.title, l.width[c], column.right);
  }
  PutLine(line, width, out);
}

// The medians of the exact figures and their spread (the interquartile
// range: robust against the one run a busy machine spoils), with three
// runs or more; on two lines where one is too long.
void PrintSpread(const std::deque<Run>& runs, std::size_t width, std::FILE* out) {
  std::vector<double> cpu, disk;
  for (const Run& r : runs) {
    if (r.origin != Origin::kRecord || !IsRun(r.state)) continue;
    if (r.has_cpu) cpu.push_back(r.cpu);
    if (r.has_disk) disk.push_back(r.disk);
  }
  constexpr std::size_t kFewest = 3;
  Spread c = SpreadOf(cpu), d = SpreadOf(disk);
  auto part = [](const char* what, const Spread& s, bool count) {
    std::string p = std::string(what) + " median " + Grouped(s.median, 2) + " (IQR " +
                    Grouped(s.upper - s.lower, 2) + ")";
    if (count) p += " of " + Grouped(static_cast<std::uint64_t>(s.count)) + " runs";
    return p;
  };
  bool both = c.count >= kFewest && d.count >= kFewest;
  std::string first, second;
  if (both && c.count == d.count) {
    first = Grouped(static_cast<std::uint64_t>(c.count)) + " runs: " + part("CPU", c, false) + ",";
    second = part("disk", d, false);
  } else if (both) {
    first = part("CPU", c, true) + ",";
    second = part("disk", d, true);
  } else if (c.count >= kFewest) {
    first = part("CPU", c, true);
  } else if (d.count >= kFewest) {
    first = part("disk", d, true);
  } else {
    return;
  }
  if (!second.empty() && Columns(first) + 1 + Columns(second) <= width) {
    PutLine(first + " " + second, width, out);
    return;
  }
  PutLine(first, width, out);
  if (!second.empty()) PutLine(second, width, out);
}

}  // namespace

void PrintTable(const Pool& pool, const std::deque<Run>& runs, TableShape shape, std::FILE* out) {
  Layout l = Fit(pool, runs, shape);
  PrintHeader(l, shape.width, out);
  double best = 0;
  for (const Run& r : runs) {
    double f = 0;
    if (IsRun(r.state) && DiskFigure(pool, r, &f) && f > best) best = f;
  }
  std::uint32_t number = 0;
  bool marked = false;
  for (const Run& r : runs) {
    std::string line;
    if (!IsRun(r.state)) {
      line.append(l.width[kNumber] + l.gap, ' ');
      PutLine(line + UnreadableLine(r), shape.width, out);
      continue;
    }
    const Row row{pool, r, ++number, l.marks};
    bool first = true;
    for (int c = 0; c < kBar; ++c) {
      if (!l.shown[c]) continue;
      if (!first) line.append(l.gap, ' ');
      first = false;
      PutPadded(line, kColumns[c].cell(row), l.width[c], kColumns[c].right);
    }
    double f = 0;
    if (l.shown[kBar] && DiskFigure(pool, r, &f)) {
      line.append(l.gap, ' ');
      line += Bar(f, best, l.width[kBar]);
    }
    marked = marked || r.sync;
    PutLine(line, shape.width, out);
    std::string detail = DetailOf(pool, r);
    if (!detail.empty()) PutLine(std::string(kIndent, ' ') + Safe(detail), shape.width, out);
  }
  if (marked) {
    std::string legend(1, kMark);
    legend += ' ';
    console::Text mode = LineOf(report::kSyncModeText, 0);
    legend.append(mode.bytes, mode.count);
    PutLine(legend, shape.width, out);
  }
  PrintSpread(runs, shape.width, out);
}

}  // namespace history
