#include "history/table.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "history/characters.h"
#include "history/groups.h"
#include "history/report_layout.h"
#include "history/summary.h"
#include "os/terminal_text.h"
#include "report/grouped.h"
#include "report/texts.h"

namespace history {

namespace {

using report::Grouped;
using report::MsOfNs;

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
constexpr char kMark = '*';  // on the disk figure of a run in the mode that measures the device
// In place of that mark where the drive is in memory: no device measured.
constexpr char kInMemoryMark = '~';
// Around a report's figure: the characters of its field, not the figure.
constexpr char kFieldOpen = '[', kFieldClose = ']';
constexpr const char* kFieldsLegend =
    "[4.00] a report's field as shown: whole milliseconds, the digits that fit";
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

// An exact figure of a record, or a report's field as it shows it, in
// brackets: what the original arithmetic left of a figure is none.
std::string Figure(const Row& r, bool has, double exact, TextId shown) {
  if (r.record()) return has ? Grouped(exact, 2) : std::string(kNotRated);
  std::string_view field = r.pool.Text(shown);
  if (field.empty() || field == kNotRated) return std::string(field);
  return kFieldOpen + Safe(field) + kFieldClose;
}

// Whether the row shows a report's field in place of a figure.
bool ShowsField(const Pool& pool, const Run& r) {
  if (r.origin == Origin::kRecord) return false;
  for (TextId shown : {r.cpu_shown, r.disk_shown})
    if (shown && pool.Text(shown) != kNotRated) return true;
  return false;
}

std::string DiskCell(const Row& r) {
  std::string s = Figure(r, r.run.has_disk, r.run.disk, r.run.disk_shown);
  if (!s.empty() && r.marks) s += !r.run.sync ? ' ' : r.run.in_memory ? kInMemoryMark : kMark;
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

// Whether the table lists the run: every run but those cut short at the
// form, unless all are asked for.
bool Listed(const Run& r, bool all) { return IsRun(r.state) && (all || !CutAtForm(r)); }

// The disk figure a bar is drawn for: a record's exact one (a report's
// field is no figure, and ranks nothing).
bool DiskFigure(const Run& r, double* figure) {
  *figure = r.disk;
  return r.origin == Origin::kRecord && r.has_disk && r.disk > 0;
}

// The best disk figure of each group: a bar compares a run with the runs
// it may be compared with, never with another host's, disk's or mode's.
class Best {
 public:
  Best(const Pool& pool, const std::deque<Run>& runs, bool all) : pool_(pool) {
    for (const Run& r : runs) {
      double f = 0;
      if (!Listed(r, all) || !DiskFigure(r, &f)) continue;
      double& best = best_[GroupOf(pool, r)];
      if (f > best) best = f;
    }
  }
  bool any() const { return !best_.empty(); }
  double Of(const Run& r) const {
    auto found = best_.find(GroupOf(pool_, r));
    return found == best_.end() ? 0 : found->second;
  }

 private:
  const Pool& pool_;
  std::map<Group, double> best_;
};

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
  for (const Run& r : runs) l.marks = l.marks || (Listed(r, shape.all) && r.sync);
  for (const Run& r : runs) {
    if (!IsRun(r.state)) continue;
    ++number;
    if (!Listed(r, shape.all)) continue;
    const Row row{pool, r, number, l.marks};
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

}  // namespace

void PrintTable(const Pool& pool, const std::deque<Run>& runs, TableShape shape, std::FILE* out) {
  const Best best(pool, runs, shape.all);
  shape.bars = shape.bars && best.any();  // no room kept for bars none has
  Layout l = Fit(pool, runs, shape);
  // No header over nothing: runs all left out have their closing line alone.
  for (const Run& r : runs) {
    if (IsRun(r.state) && !Listed(r, shape.all)) continue;
    PrintHeader(l, shape.width, out);
    break;
  }
  Summary summary;
  std::uint32_t number = 0;
  bool marked = false, in_memory = false, fields = false;
  for (const Run& r : runs) {
    std::string line;
    if (!IsRun(r.state)) {
      line.append(l.width[kNumber] + l.gap, ' ');
      PutLine(line + UnreadableLine(r), shape.width, out);
      continue;
    }
    ++number;
    if (!Listed(r, shape.all)) {
      summary.LeaveOut();
      continue;
    }
    summary.Take(pool, r);
    const Row row{pool, r, number, l.marks};
    bool first = true;
    for (int c = 0; c < kBar; ++c) {
      if (!l.shown[c]) continue;
      if (!first) line.append(l.gap, ' ');
      first = false;
      PutPadded(line, kColumns[c].cell(row), l.width[c], kColumns[c].right);
    }
    double f = 0;
    if (l.shown[kBar] && DiskFigure(r, &f)) {
      line.append(l.gap, ' ');
      line += Bar(f, best.Of(r), l.width[kBar]);
    }
    marked = marked || (r.sync && !r.in_memory);
    in_memory = in_memory || (r.sync && r.in_memory);
    fields = fields || ShowsField(pool, r);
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
  if (in_memory) {
    std::string legend(1, kInMemoryMark);
    legend += " --sync, but ";
    legend.append(report::kInMemoryText.bytes, report::kInMemoryText.count);
    PutLine(legend, shape.width, out);
  }
  if (fields) PutLine(kFieldsLegend, shape.width, out);
  summary.Print(shape.width, out);
}

}  // namespace history
