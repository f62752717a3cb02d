/*
 * Prints a set of history runs either as a table fitted to a terminal width or as CSV. For the
 * table, Fit settles which columns appear and how wide they are before anything is written, and
 * each row then goes through the same Cell function that the widths were measured with, so the
 * text measured is the text printed. Records carry exact figures and nanoseconds while reports
 * carry figures as shown and milliseconds, so most helpers branch on a row's origin. Runs are
 * numbered by counting through the rows in order, and the table and the CSV count alike. The CSV
 * side needs no fitting pass: a row depends only on its run and the number given to it.
 */
#include "report/history_print.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/terminal_text.h"
#include "report/history_layout.h"
#include "report/history_numbers.h"
#include "report/history_record.h"
#include "report/texts.h"

namespace report {

namespace {

// ---- table ----

constexpr const char* kEighths[] = {"",
                                    "\xE2\x96\x8F",
                                    "\xE2\x96\x8E",
                                    "\xE2\x96\x8D",
                                    "\xE2\x96\x8C",
                                    "\xE2\x96\x8B",
                                    "\xE2\x96\x8A",
                                    "\xE2\x96\x89"};
// A bar is a row of these followed by one entry of kEighths, which is indexed by the eighths left
// over; entry 0 is empty, so a bar of whole cells gets no extra character.
constexpr const char* kFull = "\xE2\x96\x88";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // a column's text cut short
constexpr std::string_view kDots = "...";               // a detail line cut at the width
constexpr char kMark = '*';         // on the disk figure of a run in the mode that measures the device
constexpr std::size_t kIndent = 6;  // of a detail line
constexpr std::size_t kBarWidest = 16, kBarNarrowest = 4;
constexpr std::size_t kCutNarrowest = 6;  // a column cut to fit keeps at least this much

// The order is the order on the line and must match kColumns, which is indexed by it. kBar has to
// stay behind the other columns: loops that run up to kBar cover the text columns, and the bar is
// added separately.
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
  kBar,
  kColumnCount
};
// A column without a narrow title has its whole title cut like any other text when the column is
// narrower than it.
struct ColumnStyle {
  const char* title;
  bool right;
  bool cut;                      // may be cut to fit
  const char* narrow = nullptr;  // its title where the whole one does not fit
};
// clang-format off
constexpr ColumnStyle kColumns[kColumnCount] = {
    {"#", true, false},
    {"Date", false, false},
    {"Time", false, false},
    {"Host", false, true},
    {"Dr", false, false},
    {"Test system", false, true, "System"},
    {"Disk model", false, true, "Model"},
    {"CPU", true, false},
    {"Disk", true, false},
    {"Write ms", true, false},
    {"Read ms", true, false},
    {"T1 ms", true, false},
    {"T2 ms", true, false},
    {"T3 ms", true, false},
    {"T4 ms", true, false},
    {"T5 ms", true, false},
    {"Status", false, false},
    {"", false, false},
};
// clang-format on
// The order in which columns give way when the line is too long: cut to
// their narrowest first, then left out.
constexpr Column kCutFirst[] = {kModel, kSystem, kHost};
// The number, date, CPU, disk, write, read and status columns are not listed, so they stay at any
// width; when even they do not fit, PutLine cuts the line.
constexpr Column kLeaveOutFirst[] = {kTest5, kTest4, kTest3,  kTest2, kTest1, kModel,
                                     kBar,   kDrive, kSystem, kHost,  kTime};
static_assert(kTest5 - kTest1 + 1 == kTestCount, "a column for each test");

// Text taken from a run goes through here on its way to the table, and widths are measured on the
// result. The CSV writes the same text as it is stored.
std::string Safe(std::string_view text) { return os::TerminalSafe(text); }

// The disk figure a row is compared by: exact from a record, as shown
// from a report (the report keeps its last digits only).
bool DiskFigure(const HistoryRuns& runs, const HistoryRun& r, double* figure) {
  if (r.origin == RunOrigin::kRecord) {
    *figure = r.disk;
    // The figure is stored even when there is none, so callers must look at the result before
    // using it.
    return r.has_disk;
  }
  std::string_view shown = runs.Text(r.disk_shown);
  // A missing figure and one shown as not rated both count as no figure; without this test strtod
  // would turn them into a number and the run would get a place on the bar scale.
  if (shown.empty() || shown == std::string_view(kNotRatedShort.bytes, kNotRatedShort.count)) return false;
  *figure = std::strtod(std::string(shown).c_str(), nullptr);
  return true;
}

// The sum of one phase over all tests, or empty when a single test lacks its time: a partial sum
// would look like a faster run. Records are summed in nanoseconds and turned into milliseconds
// once at the end, so rounding does not add up over the tests.
std::string Total(const HistoryRun& r, bool write) {
  std::uint64_t ns = 0, ms = 0;
  bool all_ns = true, all_ms = true;
  for (const RunTest& t : r.tests) {
    const PhaseTime& p = write ? t.write : t.read;
    all_ns = all_ns && p.has_ns;
    all_ms = all_ms && p.has_ms;
    ns += p.ns;
    ms += p.ms;
  }
  // The origin decides the unit, not what happens to be present: a record that lacks a nanosecond
  // time gives an empty cell even if it has every millisecond time.
  if (r.origin == RunOrigin::kRecord) return all_ns ? MsOfNs(ns) : "";
  return all_ms ? Grouped(ms) : "";
}

// Test n's write and read together.
std::string TestTotal(const HistoryRun& r, int n) {
  const RunTest& t = r.tests[n];
  if (r.origin == RunOrigin::kRecord)
    return t.write.has_ns && t.read.has_ns ? MsOfNs(t.write.ns + t.read.ns) : "";
  // The first time is widened before adding so that the sum is made in 64 bits.
  return t.write.has_ms && t.read.has_ms ? Grouped(std::uint64_t{t.write.ms} + t.read.ms) : "";
}

std::string LinesOf(const HistoryRun& r) {
  if (r.origin == RunOrigin::kReport && r.state == RunState::kUnreadable && r.first_line != r.last_line)
    return "lines " + std::to_string(r.first_line) + "-" + std::to_string(r.last_line);
  return "line " + std::to_string(r.fault_line);
}

// Lines that are no run say so from where the date would be, so that
// their status does not widen the runs' status column.
std::string UnreadableLine(const HistoryRun& r) {
  return std::string(RunStateWord(r.state)) + " (" + LinesOf(r) + ")";
}

// What the line under a row says: why the run failed, was cut short or
// stopped, or where its report is damaged.
std::string DetailOf(const HistoryRuns& runs, const HistoryRun& r) {
  std::string detail(runs.Text(r.detail));
  if (r.state != RunState::kDamaged) return detail;
  std::string where = "line " + std::to_string(r.fault_line) + " is not as the report's layout has it";
  return detail.empty() ? where : where + "; " + detail;
}

// marks: some run is in the mode that measures the device, so that the
// disk figures keep a place for its mark.
std::string Cell(const HistoryRuns& runs, const HistoryRun& r, std::uint32_t number, int c, bool marks) {
  // Rows that are not runs give empty cells for the number, figures, times and status, so they
  // cannot widen those columns when FitColumns measures them.
  bool run = IsRun(r.state);
  bool record = r.origin == RunOrigin::kRecord;
  switch (c) {
    case kNumber:
      return run ? std::to_string(number) : "";
    case kDate:
      return Safe(DateOf(runs, r));
    case kTime:
      return Safe(TimeOf(runs, r));
    case kHost:
      return Safe(runs.Text(r.host));
    case kDrive:
      // The drive is a single character with no terminator, so the view is given its length; 0
      // means that there is none.
      return r.drive ? Safe(std::string_view(&r.drive, 1)) : "";
    case kSystem: {
      std::string_view system = runs.Text(r.fields[0]);
      // Leading spaces are dropped so that the column lines up, and a field of nothing but spaces
      // counts as empty.
      std::size_t from = system.find_first_not_of(' ');
      return from == std::string_view::npos ? "" : Safe(system.substr(from));
    }
    case kModel:
      return Safe(runs.Text(r.disk_model));
    case kCpu:
      if (!run) return "";
      if (record)
        return r.has_cpu ? Grouped(r.cpu, 2) : std::string(kNotRatedShort.bytes, kNotRatedShort.count);
      return Safe(runs.Text(r.cpu_shown));
    case kDisk: {
      if (!run) return "";
      std::string s =
          record ? r.has_disk ? Grouped(r.disk, 2) : std::string(kNotRatedShort.bytes, kNotRatedShort.count)
                 : Safe(runs.Text(r.disk_shown));
      // Once one run is marked, the others get a space instead, or the right-aligned digits would
      // be out of line by one column. An empty cell gets neither.
      if (!s.empty() && marks) s += r.sync ? kMark : ' ';
      return s;
    }
    case kWrite:
      return run ? Total(r, true) : "";
    case kRead:
      return run ? Total(r, false) : "";
    case kTest1:
    case kTest2:
    case kTest3:
    case kTest4:
    case kTest5:
      // Relies on the five test columns being consecutive: kTest1 gives test 0 and kTest5 test 4.
      return run ? TestTotal(r, c - kTest1) : "";
    case kStatus:
      return run ? RunStateWord(r.state) : "";
    default:
      return "";
  }
}

// Draws figure as a share of best in eighths of a column. With best 200, figure 75 and width 4
// there are 32 eighths, of which 75 / 200 * 32 = 12 are filled: one full block and then the half
// block, kEighths[4].
std::string Bar(double figure, double best, std::size_t width) {
  std::size_t eighths = 0;
  if (best > 0 && figure > 0) {
    eighths = static_cast<std::size_t>(figure / best * static_cast<double>(width * 8) + 0.5);
    // A figure too small to round to an eighth still shows a sliver, so that it differs from a run
    // without a figure.
    if (eighths == 0) eighths = 1;
    // Keeps the bar inside its column should the figure be larger than best.
    if (eighths > width * 8) eighths = width * 8;
  }
  // The bar is not padded to its width, which is fine only because it is last on the line.
  std::string s;
  for (std::size_t i = 0; i < eighths / 8; ++i) s += kFull;
  s += kEighths[eighths % 8];
  return s;
}

// Appends text as exactly width columns. The length is taken again after the cut, because the
// padding is an unsigned subtraction that would wrap if the text were still wider than the column.
void PutPadded(std::string& line, const std::string& text, std::size_t width, bool right) {
  std::size_t n = Columns(text);
  std::string cut = n > width ? CutTo(text, width, kEllipsis) : text;
  n = Columns(cut);
  if (right) line.append(width - n, ' ');
  line += cut;
  if (!right) line.append(width - n, ' ');
}

// Trailing spaces go first, so padding alone never causes a line to be cut; only text that really
// passes the width gets the dots.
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
    // The gaps stand between columns, one fewer than there are columns. The test for none keeps
    // count - 1 from wrapping around.
    return count ? total + gap * (count - 1) : 0;
  }
};

Layout FitColumns(const HistoryRuns& runs, TableShape shape) {
  Layout l;
  std::vector<std::string_view> hosts;
  bool model = false;
  std::uint32_t number = 0;
  // Each column starts at the width of its title, and the cells can only widen it.
  for (int c = 0; c < kColumnCount; ++c) l.width[c] = Columns(kColumns[c].title);
  // Marks need a pass of their own: they add a column to every disk figure, so they must be known
  // before the first cell is measured.
  for (const HistoryRun& r : runs.rows) l.marks = l.marks || (IsRun(r.state) && r.sync);
  for (const HistoryRun& r : runs.rows) {
    // Numbered the same way as when printing, so the number column is as wide as the largest
    // number needs.
    if (IsRun(r.state)) ++number;
    for (int c = 0; c < kBar; ++c) {
      std::size_t n = Columns(Cell(runs, r, number, c, l.marks));
      if (n > l.width[c]) l.width[c] = n;
    }
    std::string_view host = runs.Text(r.host);
    // Two different names are enough to decide whether the host column is shown, so collecting
    // stops there. Rows without a host do not count as a different one.
    if (!host.empty() && hosts.size() < 2 && (hosts.empty() || hosts[0] != host)) hosts.push_back(host);
    model = model || r.disk_model != 0;
  }
  for (int c = 0; c < kColumnCount; ++c) l.shown[c] = true;
  // With a single host the column would repeat one name on every row, so it is left out.
  l.shown[kHost] = hosts.size() > 1;
  l.shown[kModel] = model;
  l.shown[kBar] = shape.bars;
  for (int c = kTest1; c <= kTest5; ++c) l.shown[c] = shape.per_test;
  l.width[kBar] = kBarWidest;

  // Columns cut to fit, further apart when they can be.
  const Layout natural = l;
  // Tries a gap of 2 and then of 1, each time from the natural widths, so that cuts made for the
  // wide gap are not kept if the narrow one needs fewer. If neither fits, the result of the narrow
  // gap goes on to the step that leaves columns out.
  for (std::size_t gap : {2, 1}) {
    l = natural;
    l.gap = gap;
    // The bar is kept out of the sum here, so text columns are never cut to make room for it.
    l.shown[kBar] = false;
    // Model is cut down to its narrowest before system loses anything, and system before host.
    for (Column c : kCutFirst) {
      while (l.shown[c] && l.Total() > shape.width && l.width[c] > kCutNarrowest) --l.width[c];
    }
    if (l.Total() <= shape.width) break;
  }
  // The bar takes what is left, up to its widest.
  if (shape.bars) {
    // The bar needs a gap of its own. At width 100 with 88 columns used and a gap of 2, 10 are
    // left for it; with 95 used only 3 are left, below kBarNarrowest, and the bar is not shown.
    std::size_t used = l.Total() + l.gap;
    l.width[kBar] = used < shape.width ? std::min(kBarWidest, shape.width - used) : 0;
    l.shown[kBar] = l.width[kBar] >= kBarNarrowest;
  }
  // Widths are not enlarged again and the bar does not come back when a column left out frees more
  // room than was needed.
  for (Column c : kLeaveOutFirst) {
    if (l.Total() <= shape.width) break;
    l.shown[c] = false;
  }
  return l;
}

// The tests' own totals come only where they cut or leave out nothing
// else, the bar included.
Layout Fit(const HistoryRuns& runs, TableShape shape) {
  // Fits the table without the test columns as a yardstick, then with them, and keeps the second
  // only if every other column is shown alike and equally wide.
  TableShape without = shape;
  without.per_test = false;
  Layout base = FitColumns(runs, without);
  if (!shape.per_test) return base;
  Layout wide = FitColumns(runs, shape);
  for (int c = 0; c < kColumnCount; ++c) {
    if (c >= kTest1 && c <= kTest5) continue;
    if (wide.shown[c] != base.shown[c] || (base.shown[c] && wide.width[c] != base.width[c])) return base;
  }
  // A gap narrowed from 2 to 1 also counts as a loss.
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
    // "Test system" takes 11 columns and its short form "System" 6, which is as narrow as that
    // column can be cut, so its heading never needs an ellipsis.
    bool narrow = column.narrow && Columns(column.title) > l.width[c];
    PutPadded(line, narrow ? column.narrow : column.title, l.width[c], column.right);
  }
  PutLine(line, width, out);
}

// The medians of the exact figures and their spread (the interquartile
// range: robust against the one run a busy machine spoils), with three
// runs or more; on two lines where one is too long.
void PrintSpread(const HistoryRuns& runs, std::size_t width, std::FILE* out) {
  std::vector<double> cpu, disk;
  for (const HistoryRun& r : runs.rows) {
    // Figures from reports do not count here, since they are only as exact as they were shown.
    if (r.origin != RunOrigin::kRecord || !IsRun(r.state)) continue;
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
  // CPU and disk are judged apart, as a run may have one figure and not the other. With equal
  // counts the number of runs is said once in front; with 5 and 4 each part names its own; a
  // figure with fewer than three is dropped, and with neither left nothing is printed.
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
  // The 1 is the space that joins the two parts.
  if (!second.empty() && Columns(first) + 1 + Columns(second) <= width) {
    PutLine(first + " " + second, width, out);
    return;
  }
  PutLine(first, width, out);
  if (!second.empty()) PutLine(second, width, out);
}

}  // namespace

// Counts characters by skipping UTF-8 continuation bytes, those of the form 10xxxxxx. The ellipsis
// is three bytes long but counts as one column, which is why widths here must not be taken from
// size().
std::size_t Columns(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Shortens text to at most width columns, mark included: "abcdefgh" at width 5 becomes four
// letters and an ellipsis, or two letters and three dots. Text that fits comes back unchanged.
std::string CutTo(std::string_view utf8, std::size_t width, std::string_view cut_mark) {
  if (Columns(utf8) <= width) return std::string(utf8);
  std::size_t mark = Columns(cut_mark);
  // Where not even the mark fits it is dropped and the text alone fills the width; this also keeps
  // width - mark from wrapping.
  if (width < mark) cut_mark = {}, mark = 0;
  std::size_t at = 0, n = 0;
  while (at < utf8.size() && n < width - mark) {
    // Steps over a whole character, its lead byte and then its continuation bytes, so the cut
    // never falls inside one.
    ++at;
    while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
    ++n;
  }
  std::string s(utf8.substr(0, at));
  return s + std::string(cut_mark);
}

void PrintHistoryTable(const HistoryRuns& runs, TableShape shape, std::FILE* out) {
  Layout l = Fit(runs, shape);
  PrintHeader(l, shape.width, out);
  // The best figure has to be known before the first bar is drawn, hence a pass of its own.
  // Records and reports share one scale.
  double best = 0;
  for (const HistoryRun& r : runs.rows) {
    double f = 0;
    if (IsRun(r.state) && DiskFigure(runs, r, &f) && f > best) best = f;
  }
  std::uint32_t number = 0;
  bool marked = false;
  for (const HistoryRun& r : runs.rows) {
    if (IsRun(r.state)) ++number;
    std::string line;
    if (!IsRun(r.state)) {
      // Skips the number column and its gap to start under the date. This holds because neither of
      // the two columns can be left out.
      line.append(l.width[kNumber] + l.gap, ' ');
      PutLine(line + UnreadableLine(r), shape.width, out);
      continue;
    }
    bool first = true;
    for (int c = 0; c < kBar; ++c) {
      if (!l.shown[c]) continue;
      if (!first) line.append(l.gap, ' ');
      first = false;
      PutPadded(line, Cell(runs, r, number, c, l.marks), l.width[c], kColumns[c].right);
    }
    double f = 0;
    if (l.shown[kBar] && IsRun(r.state) && DiskFigure(runs, r, &f)) {
      line.append(l.gap, ' ');
      line += Bar(f, best, l.width[kBar]);
    }
    marked = marked || (IsRun(r.state) && r.sync);
    PutLine(line, shape.width, out);
    std::string detail = DetailOf(runs, r);
    if (!detail.empty()) PutLine(std::string(kIndent, ' ') + Safe(detail), shape.width, out);
  }
  // The legend explains the mark and is printed only if some run carries it.
  if (marked) {
    std::string legend(1, kMark);
    legend += ' ';
    console::Text mode = LineOf(kSyncModeText, 0);
    legend.append(mode.bytes, mode.count);
    PutLine(legend, shape.width, out);
  }
  PrintSpread(runs, shape.width, out);
}

// ---- CSV ----

namespace {

// Used as the endings of the column names, such as "write_1" and "write_10", in the order of a
// run's tests.
const char* const kTestNames[kTestCount] = {"1", "10", "100", "1000", "10000"};

// Collects one CSV line and writes it whole in Out, which also resets it for the next. Each call
// adds exactly one field, empty if there is no value, so the columns of all rows stay aligned.
class CsvLine {
 public:
  void Text(std::string_view s) {
    Comma();
    // Only fields with a comma, quote or line break are put in quotes, and a quote inside is
    // doubled: a"b is written as "a""b".
    if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
      line_ += s;
      return;
    }
    line_ += '"';
    for (char c : s) {
      if (c == '"') line_ += '"';
      line_ += c;
    }
    line_ += '"';
  }
  void Number(bool has, std::uint64_t v) {
    Comma();
    if (has) line_ += std::to_string(v);
  }
  void Exact(bool has, double v) {
    Comma();
    if (!has) return;
    char b[32];
    // Gives the shortest digits that read back as the same double, with a point whatever the
    // locale. That takes at most 24 characters, so the buffer is large enough.
    auto r = std::to_chars(b, b + sizeof b, v);
    line_.append(b, r.ptr);
  }
  void Out(std::FILE* out) {
    line_ += "\r\n";
    std::fwrite(line_.data(), 1, line_.size(), out);
    line_.clear();
    first_ = true;
  }

 private:
  void Comma() {
    if (!first_) line_ += ',';
    first_ = false;
  }
  std::string line_;
  bool first_ = true;
};

// The names must follow the order in which Row writes its fields; a field added, moved or removed
// in one needs the same change in the other.
void Header(std::FILE* out) {
  CsvLine h;
  for (const char* name : {"number",
                           "origin",
                           "input",
                           "first_line",
                           "last_line",
                           "start",
                           "date",
                           "time",
                           "operating_system",
                           "host",
                           "kernel",
                           "drive",
                           "drive_path",
                           "fs",
                           "device",
                           "disk_model",
                           "test_system",
                           "drive_type",
                           "controller_type",
                           "conducted_by",
                           "remarks_1",
                           "remarks_2",
                           "remarks_3",
                           "cpu",
                           "cpu_shown",
                           "disk",
                           "disk_shown",
                           "mode"})
    h.Text(name);
  for (const char* phase : {"write", "read"})
    for (const char* t : kTestNames) h.Text(std::string(phase) + "_" + t);
  for (const char* t : kTestNames) {
    for (const char* what : {"size", "records", "write_ns", "read_ns", "write_p50_ns", "write_p99_ns",
                             "write_max_ns", "read_p50_ns", "read_p99_ns", "read_max_ns", "step", "reason"})
      h.Text(std::string(what) + "_" + t);
  }
  for (const char* name : {"write_total", "read_total", "write_total_ns", "read_total_ns", "stopped_ns",
                           "status", "fault_line", "detail"})
    h.Text(name);
  h.Out(out);
}

// A phase without latency data still takes its three fields. The pointer is tested twice because
// the value is evaluated even when the flag says it is not to be written.
void Latency(CsvLine& o, const PhaseLatency* p) {
  o.Number(p && (p->has & PhaseLatency::kP50), p ? p->p50_ns : 0);
  o.Number(p && (p->has & PhaseLatency::kP99), p ? p->p99_ns : 0);
  o.Number(p && (p->has & PhaseLatency::kMax), p ? p->max_ns : 0);
}

void Row(const HistoryRuns& runs, const HistoryRun& r, std::uint32_t number, std::FILE* out) {
  CsvLine o;
  bool run = IsRun(r.state);
  bool record = r.origin == RunOrigin::kRecord;
  o.Number(run, number);
  o.Text(record ? "record" : "report");
  // An input index outside the list gives an empty field.
  o.Text(r.input < runs.inputs.size() ? std::string_view(runs.inputs[r.input]) : "");
  o.Number(true, r.first_line);
  o.Number(true, r.last_line);
  o.Text(StartText(runs, r));
  o.Text(DateOf(runs, r));
  o.Text(TimeOf(runs, r));
  for (TextId t : {r.operating_system, r.host, r.kernel}) o.Text(runs.Text(t));
  o.Text(r.drive ? std::string_view(&r.drive, 1) : "");
  for (TextId t : {r.drive_path, r.fs, r.device, r.disk_model}) o.Text(runs.Text(t));
  for (TextId t : r.fields) o.Text(runs.Text(t));
  // From a record this is the full double; from a report there is only the text as shown, so this
  // field and the next are then the same.
  if (record) o.Exact(r.has_cpu, r.cpu);
  else o.Text(runs.Text(r.cpu_shown));
  o.Text(runs.Text(r.cpu_shown));
  // As with the CPU, but a report's "n/a" is left empty here, so the field holds a figure or
  // nothing; the field after it keeps the text as shown.
  if (record) o.Exact(r.has_disk, r.disk);
  else o.Text(r.disk_shown && runs.Text(r.disk_shown) != "n/a" ? runs.Text(r.disk_shown) : "");
  o.Text(runs.Text(r.disk_shown));
  o.Text(r.has_mode ? ModeWord(r.sync) : "");
  for (bool write : {true, false}) {
    for (const RunTest& t : r.tests) {
      const PhaseTime& p = write ? t.write : t.read;
      if (p.has_ms) o.Number(true, p.ms);
      else o.Text(t.failed && runs.Text(t.step) == (write ? "write" : "read") ? "failed" : "");
    }
  }
  for (int n = 0; n < kTestCount; ++n) {
    const RunTest& t = r.tests[n];
    // A size or record count of 0 means unknown and is written as an empty field.
    o.Number(t.size != 0, t.size);
    o.Number(t.records != 0, t.records);
    o.Number(t.write.has_ns, t.write.ns);
    o.Number(t.read.has_ns, t.read.ns);
    const TestLatency* l = LatencyOf(runs, r, n);
    Latency(o, l ? &l->phase[0] : nullptr);
    Latency(o, l ? &l->phase[1] : nullptr);
    o.Text(runs.Text(t.step));
    o.Text(runs.Text(t.reason));
  }
  // First index: 0 for write, 1 for read; second index: 0 for milliseconds, 1 for nanoseconds. A
  // total is written only if each test has that time, so what a missing time adds to the sum never
  // shows.
  std::uint64_t totals[2][2] = {};
  bool has[2][2] = {{true, true}, {true, true}};
  for (const RunTest& t : r.tests) {
    for (int w = 0; w < 2; ++w) {
      const PhaseTime& p = w == 0 ? t.write : t.read;
      totals[w][0] += p.ms;
      totals[w][1] += p.ns;
      has[w][0] = has[w][0] && p.has_ms;
      has[w][1] = has[w][1] && p.has_ns;
    }
  }
  // Both millisecond totals come before both nanosecond totals, as the header has them.
  o.Number(run && has[0][0], totals[0][0]);
  o.Number(run && has[1][0], totals[1][0]);
  o.Number(run && has[0][1], totals[0][1]);
  o.Number(run && has[1][1], totals[1][1]);
  o.Number(r.has_stopped, r.stopped_ns);
  o.Text(RunStateWord(r.state));
  o.Number(r.fault_line != 0, r.fault_line);
  std::string detail(runs.Text(r.detail));
  // An unreadable part of a report gives its line range as the detail, in the same words as the
  // table.
  if (r.origin == RunOrigin::kReport && r.state == RunState::kUnreadable) detail = LinesOf(r);
  o.Text(detail);
  o.Out(out);
}

}  // namespace

void PrintHistoryCsvHeader(std::FILE* out) { Header(out); }

// For callers that write rows one at a time: they count the runs themselves, and the number is
// left out of a row that is not a run.
void PrintHistoryCsvRow(const HistoryRuns& runs, const HistoryRun& row, std::uint32_t number,
                        std::FILE* out) {
  Row(runs, row, number, out);
}

void PrintHistoryCsv(const HistoryRuns& runs, std::FILE* out) {
  Header(out);
  std::uint32_t number = 0;
  for (const HistoryRun& r : runs.rows) {
    if (IsRun(r.state)) ++number;
    Row(runs, r, number, out);
  }
}

}  // namespace report
