#include "history/table.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "history/characters.h"
#include "history/groups.h"
#include "history/report_layout.h"
#include "history/spool.h"
#include "history/summary.h"
#include "os/terminal_text.h"
#include "report/grouped.h"
#include "report/spread.h"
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
constexpr std::string_view kDots = "...";               // a detail line cut at the width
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
bool InTable(const Run& r, bool all) { return IsRun(r.state) && (all || !CutAtForm(r)); }

// The disk figure a bar is drawn for: a record's exact one (a report's
// field is no figure, and ranks nothing).
bool DiskFigure(const Run& r, double* figure) {
  *figure = r.disk;
  return r.origin == Origin::kRecord && r.has_disk && r.disk > 0;
}

// Lines that are no run say so from where the date would be, so that
// their status does not widen the runs' status column.
std::string UnreadableLine(const Run& r) { return std::string(StateWord(r.state)) + " (" + LinesOf(r) + ")"; }

// What the line under a row says: why the run failed, was cut short or
// stopped, or where its report is damaged.
std::string DetailOf(const Pool& pool, const Run& r) {
  std::string detail(pool.Text(r.detail));
  if (r.state != State::kDamaged) return detail;
  if (r.origin == Origin::kRecord) return DamageOf(pool, r);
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

void PutLine(std::string line, std::size_t width, std::string& out) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (Columns(line) > width) line = CutTo(line, width, kDots);
  out += line;
  out += '\n';
}

// Each run's bytes as the first pass keeps them for the second, when it
// keeps them (one input, in the order it is listed in, read once): a
// line that is no run as its text; a run's number, its cells (the disk
// figure's without its mark), the mark, its bar's figure and group (by
// its place among the batch's groups) and its detail line.
enum KeptKind : unsigned char { kKeptNoRun, kKeptRun };

class KeptWriter {
 public:
  explicit KeptWriter(std::string& out) : out_(out) {}
  template <typename T>
  void Put(T value) {
    out_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void Text(std::string_view text) {
    Put(static_cast<std::uint32_t>(text.size()));
    out_.append(text);
  }

 private:
  std::string& out_;
};

// Reads what the writer wrote, in this program: no check of its own bytes.
class KeptReader {
 public:
  explicit KeptReader(std::string_view bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
  bool done() const { return p_ >= end_; }
  template <typename T>
  T Get() {
    T value;
    std::memcpy(&value, p_, sizeof value);
    p_ += sizeof value;
    return value;
  }
  std::string_view Text() {
    auto n = Get<std::uint32_t>();
    std::string_view text(p_, n);
    p_ += n;
    return text;
  }

 private:
  const char* p_;
  const char* end_;
};

char MarkOf(const Run& r) { return !r.sync ? ' ' : r.in_memory ? kInMemoryMark : kMark; }

// What the first pass finds in the runs: each column's widest cell, and
// what the table's shape needs besides; and when it keeps the rows, what
// the second pass would have found in them.
struct Facts {
  std::size_t width[kColumnCount] = {};  // the disk figure's without the mark
  std::uint64_t runs = 0;                // numbered, listed or not
  bool shown = false;                    // some line under the header: a run listed, or lines that are none
  bool marks = false;                    // some run listed is in the mode that measures the device
  std::vector<std::string> hosts;        // the first two
  bool model = false;
  // The best disk figure of each group: a bar compares a run with the
  // runs it may be compared with, never with another host's, disk's or mode's.
  std::map<Group, double> best;
  // Kept rows: the legends they need, and the closing lines' figures.
  bool marked = false, in_memory = false, fields = false;
  Summary summary;

  void Merge(Facts&& f) {
    for (int c = 0; c < kColumnCount; ++c) width[c] = std::max(width[c], f.width[c]);
    runs += f.runs;
    shown = shown || f.shown;
    marks = marks || f.marks;
    for (std::string& h : f.hosts)
      if (hosts.size() < 2 && std::find(hosts.begin(), hosts.end(), h) == hosts.end()) hosts.push_back(h);
    model = model || f.model;
    for (auto& [group, figure] : f.best) {
      double& b = best[group];
      b = std::max(b, figure);
    }
    marked = marked || f.marked;
    in_memory = in_memory || f.in_memory;
    fields = fields || f.fields;
    summary.Merge(std::move(f.summary));
  }
};

// A batch as the first pass finds it: its facts, and when kept its rows
// with the groups their bars name.
struct Found {
  bool any = false;  // runs, or lines that are none: the second pass takes the batch
  Facts facts;
  std::string rows;
  std::vector<Group> groups;
};

Found FactsOf(const Batch& batch, TableShape shape, bool keep) {
  Found found;
  found.any = !batch.runs.empty();
  Facts& f = found.facts;
  KeptWriter kept(found.rows);
  std::map<Group, std::uint32_t> places;
  for (const Listed& l : batch.runs) {
    const Run& r = *l.run;
    if (IsRun(r.state)) ++f.runs;
    if (!InTable(r, shape.all)) {
      f.shown = f.shown || !IsRun(r.state);
      if (!keep) continue;
      if (IsRun(r.state)) {
        f.summary.LeaveOut();
      } else {
        kept.Put(kKeptNoRun);
        kept.Text(UnreadableLine(r));
      }
      continue;
    }
    f.shown = true;
    const Row row{*l.pool, r, 1, false};
    std::string cells[kBar];
    for (int c = kDate; c < kBar; ++c) {
      if (!shape.per_test && c >= kTest1 && c <= kTest5) continue;  // never shown
      cells[c] = kColumns[c].cell(row);
      f.width[c] = std::max(f.width[c], Columns(cells[c]));
    }
    f.marks = f.marks || r.sync;
    std::string_view host = l.pool->Text(r.host);
    if (!host.empty() && f.hosts.size() < 2 &&
        std::find(f.hosts.begin(), f.hosts.end(), host) == f.hosts.end())
      f.hosts.emplace_back(host);
    f.model = f.model || r.disk_model != 0;
    double figure = 0;
    const bool bar = DiskFigure(r, &figure);
    std::uint32_t place = 0;
    if (bar) {
      Group group = GroupOf(*l.pool, r);
      double& best = f.best[group];
      best = std::max(best, figure);
      if (keep) {
        auto [at, added] =
            places.try_emplace(std::move(group), static_cast<std::uint32_t>(found.groups.size()));
        if (added) found.groups.push_back(at->first);
        place = at->second;
      }
    }
    if (!keep) continue;
    f.summary.Take(*l.pool, r);
    f.marked = f.marked || (r.sync && !r.in_memory);
    f.in_memory = f.in_memory || (r.sync && r.in_memory);
    f.fields = f.fields || ShowsField(*l.pool, r);
    kept.Put(kKeptRun);
    kept.Put(l.number);
    for (int c = kDate; c < kBar; ++c) {
      if (!shape.per_test && c >= kTest1 && c <= kTest5) continue;
      kept.Text(cells[c]);
    }
    kept.Put(MarkOf(r));
    kept.Put(static_cast<unsigned char>(bar));
    if (bar) {
      kept.Put(figure);
      kept.Put(place);
    }
    kept.Text(DetailOf(*l.pool, r));
  }
  return found;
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

Layout FitColumns(const Facts& facts, TableShape shape) {
  Layout l;
  l.marks = facts.marks;
  for (int c = 0; c < kColumnCount; ++c) l.width[c] = std::max(Columns(kColumns[c].title), facts.width[c]);
  if (facts.runs > 0) l.width[kNumber] = std::max(l.width[kNumber], std::to_string(facts.runs).size());
  if (l.marks && facts.width[kDisk] > 0) l.width[kDisk] = std::max(l.width[kDisk], facts.width[kDisk] + 1);
  for (int c = 0; c < kColumnCount; ++c) l.shown[c] = true;
  l.shown[kHost] = facts.hosts.size() > 1;
  l.shown[kModel] = facts.model;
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
Layout Fit(const Facts& facts, TableShape shape) {
  TableShape without = shape;
  without.per_test = false;
  Layout base = FitColumns(facts, without);
  if (!shape.per_test) return base;
  Layout wide = FitColumns(facts, shape);
  for (int c = 0; c < kColumnCount; ++c) {
    if (c >= kTest1 && c <= kTest5) continue;
    if (wide.shown[c] != base.shown[c] || (base.shown[c] && wide.width[c] != base.width[c])) return base;
  }
  return wide.gap == base.gap ? wide : base;
}

// The shown columns' cells side by side, each padded to its width.
std::string CellsLine(const Layout& l, const std::string (&cells)[kBar]) {
  std::string line;
  bool first = true;
  for (int c = 0; c < kBar; ++c) {
    if (!l.shown[c]) continue;
    if (!first) line.append(l.gap, ' ');
    first = false;
    PutPadded(line, cells[c], l.width[c], kColumns[c].right);
  }
  return line;
}

void PutHeader(const Layout& l, std::size_t width, std::string& out) {
  std::string titles[kBar];
  for (int c = 0; c < kBar; ++c) {
    const ColumnStyle& column = kColumns[c];
    bool narrow = column.narrow && Columns(column.title) > l.width[c];
    titles[c] = narrow ? column.narrow : column.title;
  }
  PutLine(CellsLine(l, titles), width, out);
}

// A run's line, and the detail line under it, from its cells (those of
// the columns shown) and its bar, if it has one.
void PutRun(const Layout& l, const std::string (&cells)[kBar], const std::string* bar,
            std::string_view detail, std::size_t width, std::string& out) {
  std::string line = CellsLine(l, cells);
  if (bar) {
    line.append(l.gap, ' ');
    line += *bar;
  }
  PutLine(line, width, out);
  if (!detail.empty()) PutLine(std::string(kIndent, ' ') + Safe(detail), width, out);
}

// Finds the facts; keeps the rows too when asked, each batch's as one
// block of the spool that begins with the groups its bars name (by
// their numbers among all the groups).
class FirstPass : public InOrder<Found> {
 public:
  FirstPass(Workers& workers, TableShape shape, bool keep) : InOrder(workers), shape_(shape), keep_(keep) {}
  Facts facts;
  bool kept() const { return keep_ && !spool_.failed(); }
  Spool& spool() { return spool_; }
  // The best figure of each group, by its number.
  std::vector<double> Best() const {
    std::vector<double> best(numbers_.size());
    for (const auto& [group, number] : numbers_) {
      auto at = facts.best.find(group);
      best[number] = at == facts.best.end() ? 0 : at->second;
    }
    return best;
  }

 protected:
  Found Make(const Batch& batch) const override { return FactsOf(batch, shape_, keep_); }
  void Use(Found&& found) override {
    facts.Merge(std::move(found.facts));
    if (!keep_ || !found.any) return;
    std::string block;
    KeptWriter head(block);
    head.Put(static_cast<std::uint32_t>(found.groups.size()));
    for (Group& g : found.groups) {
      auto [at, added] = numbers_.try_emplace(std::move(g), static_cast<std::uint32_t>(numbers_.size()));
      head.Put(at->second);
    }
    spool_.Append(block, found.rows);
  }

 private:
  TableShape shape_;
  bool keep_;
  Spool spool_;
  std::map<Group, std::uint32_t> numbers_;
};

// A batch's lines, and what they hold that the table's closing lines say.
struct Rows {
  std::string lines;
  bool marked = false, in_memory = false, fields = false;
  Summary summary;
};

// Prints the rows: of the runs taken again, or of the first pass's kept
// rows (whose closing lines' facts the first pass found).
class SecondPass : public InOrder<Rows> {
 public:
  SecondPass(Workers& workers, Facts& facts, TableShape shape, std::FILE* out, std::size_t window = 0)
      : InOrder(workers, window),
        facts_(facts),
        shape_(Bars(shape, facts)),
        layout_(Fit(facts, shape_)),
        out_(out) {}
  void End() override {
    InOrder::End();
    if (!taken_) return;
    std::string end;
    if (marked_) {
      std::string legend(1, kMark);
      legend += ' ';
      console::Text mode = LineOf(report::kSyncModeText, 0);
      legend.append(mode.bytes, mode.count);
      PutLine(legend, shape_.width, end);
    }
    if (in_memory_) {
      std::string legend(1, kInMemoryMark);
      legend += " --sync, but ";
      legend.append(report::kInMemoryText.bytes, report::kInMemoryText.count);
      PutLine(legend, shape_.width, end);
    }
    if (fields_) PutLine(kFieldsLegend, shape_.width, end);
    std::fwrite(end.data(), 1, end.size(), out_);
    summary_.Print(shape_.width, out_);
  }
  // The first pass's kept rows, block by block.
  void Replay(FirstPass& first) {
    marked_ = facts_.marked;
    in_memory_ = facts_.in_memory;
    fields_ = facts_.fields;
    summary_ = std::move(facts_.summary);
    auto best = std::make_shared<const std::vector<double>>(first.Best());
    std::string block;
    while (first.spool().Next(&block))
      Submit([this, best, kept = std::make_shared<const std::string>(std::move(block))] {
        return RowsOf(*kept, *best);
      });
  }

 protected:
  Rows Make(const Batch& batch) const override {
    const Layout& l = layout_;
    Rows rows;
    std::string& out = rows.lines;
    for (const Listed& listed : batch.runs) {
      const Run& r = *listed.run;
      const Pool& pool = *listed.pool;
      if (!IsRun(r.state)) {
        PutNoRun(UnreadableLine(r), out);
        continue;
      }
      if (!InTable(r, shape_.all)) {
        rows.summary.LeaveOut();
        continue;
      }
      rows.summary.Take(pool, r);
      const Row row{pool, r, listed.number, l.marks};
      std::string cells[kBar];
      for (int c = 0; c < kBar; ++c)
        if (l.shown[c]) cells[c] = kColumns[c].cell(row);
      double f = 0;
      std::string bar;
      const bool has_bar = l.shown[kBar] && DiskFigure(r, &f);
      if (has_bar) {
        auto best = facts_.best.find(GroupOf(pool, r));
        bar = Bar(f, best == facts_.best.end() ? 0 : best->second, l.width[kBar]);
      }
      rows.marked = rows.marked || (r.sync && !r.in_memory);
      rows.in_memory = rows.in_memory || (r.sync && r.in_memory);
      rows.fields = rows.fields || ShowsField(pool, r);
      PutRun(l, cells, has_bar ? &bar : nullptr, DetailOf(pool, r), shape_.width, out);
    }
    return rows;
  }
  void Use(Rows&& rows) override {
    // No header over nothing: runs all left out have their closing line alone.
    if (!header_ && facts_.shown) {
      std::string head;
      PutHeader(layout_, shape_.width, head);
      std::fwrite(head.data(), 1, head.size(), out_);
      header_ = true;
    }
    taken_ = true;
    std::fwrite(rows.lines.data(), 1, rows.lines.size(), out_);
    marked_ = marked_ || rows.marked;
    in_memory_ = in_memory_ || rows.in_memory;
    fields_ = fields_ || rows.fields;
    summary_.Merge(std::move(rows.summary));
  }

 private:
  // No room kept for bars none has.
  static TableShape Bars(TableShape shape, const Facts& facts) {
    shape.bars = shape.bars && !facts.best.empty();
    return shape;
  }
  void PutNoRun(const std::string& text, std::string& out) const {
    std::string line(layout_.width[kNumber] + layout_.gap, ' ');
    PutLine(line + text, shape_.width, out);
  }
  // The lines of a block of kept rows, on a worker.
  Rows RowsOf(std::string_view block, const std::vector<double>& best) const {
    const Layout& l = layout_;
    Rows rows;
    KeptReader in(block);
    std::vector<std::uint32_t> groups(in.Get<std::uint32_t>());
    for (std::uint32_t& g : groups) g = in.Get<std::uint32_t>();
    while (!in.done()) {
      if (in.Get<KeptKind>() == kKeptNoRun) {
        PutNoRun(std::string(in.Text()), rows.lines);
        continue;
      }
      std::string cells[kBar];
      cells[kNumber] = std::to_string(in.Get<std::uint32_t>());
      for (int c = kDate; c < kBar; ++c) {
        if (!shape_.per_test && c >= kTest1 && c <= kTest5) continue;
        cells[c] = in.Text();
      }
      char mark = in.Get<char>();
      if (!cells[kDisk].empty() && l.marks) cells[kDisk] += mark;
      std::string bar;
      bool has_bar = in.Get<unsigned char>() != 0;
      if (has_bar) {
        double f = in.Get<double>();
        std::uint32_t group = groups[in.Get<std::uint32_t>()];
        bar = Bar(f, best[group], l.width[kBar]);
      }
      PutRun(l, cells, has_bar && l.shown[kBar] ? &bar : nullptr, in.Text(), shape_.width, rows.lines);
    }
    return rows;
  }
  Facts& facts_;
  TableShape shape_;
  Layout layout_;
  std::FILE* out_;
  bool header_ = false, taken_ = false;
  bool marked_ = false, in_memory_ = false, fields_ = false;
  Summary summary_;
};

}  // namespace

Table::Table(Workers& workers, TableShape shape, std::FILE* out, bool keep)
    : workers_(workers),
      shape_(shape),
      out_(out),
      first_(std::make_unique<FirstPass>(workers, shape, keep)) {}

Table::~Table() = default;

Listing& Table::first() { return *first_; }

Listing& Table::second() {
  Facts& facts = static_cast<FirstPass&>(*first_).facts;
  facts.summary = Summary();  // the second pass takes its own: none held twice
  if (!second_) second_ = std::make_unique<SecondPass>(workers_, facts, shape_, out_);
  return *second_;
}

bool Table::Replay(int* error) {
  auto& first = static_cast<FirstPass&>(*first_);
  *error = 0;
  if (!first.kept()) return false;
  // Only kept rows and their lines are in the making: no piece of an
  // input is held, and every worker may have some.
  SecondPass second(workers_, first.facts, shape_, out_, 2 * workers_.count() + 2);
  second.Replay(first);
  second.End();
  if (!first.spool().failed()) return true;
  *error = first.spool().error() ? first.spool().error() : EIO;
  return false;
}

}  // namespace history
