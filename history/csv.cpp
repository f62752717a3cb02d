#include "history/csv.h"

#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "disktest/test_setup.h"
#include "history/csv_line.h"
#include "history/groups.h"
#include "report/record.h"
#include "report/texts.h"

namespace history {

namespace {

// What a row's values are written from.
struct Row {
  const Pool& pool;
  const Run& run;
  std::uint32_t number;  // of the runs listed so far
  const std::vector<std::string>& inputs;
  StartTexts when;         // made once for its three columns
  std::string_view group;  // its group's name, when it is a run
  bool record() const { return run.origin == Origin::kRecord; }
  std::string_view Text(TextId id) const { return pool.Text(id); }
};

void Time(CsvLine& o, const PhaseTime& p) {
  if (p.has_ms) o.Number(true, p.ms);
  else o.Text(p.failed ? std::string_view(report::kFailedText.bytes, report::kFailedText.count) : "");
}

// A phase's total over the tests, in ms or ns, when the run has every one.
void Total(CsvLine& o, const Row& r, bool write, bool ns) {
  std::uint64_t total = 0;
  bool all = IsRun(r.run.state);
  for (const RunTest& t : r.run.tests) {
    const PhaseTime& p = write ? t.write : t.read;
    total += ns ? p.ns : p.ms;
    all = all && (ns ? p.has_ns : p.has_ms);
  }
  o.Number(all, total);
}

void Latency(CsvLine& o, const Row& r, int test, int phase, unsigned char which) {
  const TestLatency* l = LatencyOf(r.pool, r.run, test);
  const PhaseLatency* p = l ? &l->phase[phase] : nullptr;
  std::uint64_t v = !p                            ? 0
                    : which == PhaseLatency::kP50 ? p->p50_ns
                    : which == PhaseLatency::kP99 ? p->p99_ns
                                                  : p->max_ns;
  o.Number(p && (p->has & which), v);
}

enum class Repeat : unsigned char {
  kOnce,       // one column
  kEachTest,   // a column for each test side by side, named NAME_SIZE ("write_100")
  kTestBlock,  // the run of such rows is repeated test by test ("size_1", ..., "reason_1", "size_10", ...)
};
struct Column {
  const char* name;
  Repeat repeat;
  void (*put)(CsvLine& o, const Row& r, int test);
};

constexpr Repeat kOnce = Repeat::kOnce, kEachTest = Repeat::kEachTest, kTestBlock = Repeat::kTestBlock;

// Every column, in order, and how its value is written.
// clang-format off
constexpr Column kColumns[] = {
    {"number", kOnce, [](CsvLine& o, const Row& r, int) { o.Number(IsRun(r.run.state), r.number); }},
    {"origin", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.record() ? "record" : "report"); }},
    {"input", kOnce, [](CsvLine& o, const Row& r, int) {
       o.Text(r.run.input < r.inputs.size() ? std::string_view(r.inputs[r.run.input]) : "");
     }},
    {"first_line", kOnce, [](CsvLine& o, const Row& r, int) { o.Number(true, r.run.first_line); }},
    {"last_line", kOnce, [](CsvLine& o, const Row& r, int) { o.Number(true, r.run.last_line); }},
    {"start", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.when.start); }},
    {"date", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.when.date); }},
    {"time", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.when.time); }},
    {"operating_system", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.operating_system)); }},
    {"host", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.host)); }},
    {"kernel", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.kernel)); }},
    {"drive", kOnce, [](CsvLine& o, const Row& r, int) {
       o.Text(r.run.drive ? std::string_view(&r.run.drive, 1) : "");
     }},
    {"drive_path", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.drive_path)); }},
    {"fs", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.fs)); }},
    {"device", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.device)); }},
    {"disk_model", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.disk_model)); }},
    {"test_system", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.fields[0])); }},
    {"drive_type", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.fields[1])); }},
    {"controller_type", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.fields[2])); }},
    {"conducted_by", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.fields[3])); }},
    {"remarks_1", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.fields[4])); }},
    {"remarks_2", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.fields[5])); }},
    {"remarks_3", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.fields[6])); }},
    // The exact figures, which only a record has; the fields as shown
    // ("n/a" where not rated), which a report has in their place.
    {"cpu", kOnce, [](CsvLine& o, const Row& r, int) { o.Exact(r.record() && r.run.has_cpu, r.run.cpu); }},
    {"cpu_shown", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.cpu_shown)); }},
    {"disk", kOnce, [](CsvLine& o, const Row& r, int) { o.Exact(r.record() && r.run.has_disk, r.run.disk); }},
    {"disk_shown", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.Text(r.run.disk_shown)); }},
    {"mode", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.run.has_mode ? report::ModeWord(r.run.sync) : ""); }},
    // "true" where the record or the report's mode line says the drive is in memory.
    {"in_memory", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(r.run.in_memory ? "true" : ""); }},
    // The runs it may be compared with (groups.h).
    {"group", kOnce, [](CsvLine& o, const Row& r, int) {
       o.Text(r.group);
     }},
    // The ten times as shown: "failed" where a step failed.
    {"write", kEachTest, [](CsvLine& o, const Row& r, int t) { Time(o, r.run.tests[t].write); }},
    {"read", kEachTest, [](CsvLine& o, const Row& r, int t) { Time(o, r.run.tests[t].read); }},
    {"size", kTestBlock, [](CsvLine& o, const Row& r, int t) { o.Number(r.run.tests[t].size != 0, r.run.tests[t].size); }},
    {"records", kTestBlock, [](CsvLine& o, const Row& r, int t) {
       o.Number(r.run.tests[t].records != 0, r.run.tests[t].records);
     }},
    {"write_ns", kTestBlock, [](CsvLine& o, const Row& r, int t) {
       o.Number(r.run.tests[t].write.has_ns, r.run.tests[t].write.ns);
     }},
    {"read_ns", kTestBlock, [](CsvLine& o, const Row& r, int t) {
       o.Number(r.run.tests[t].read.has_ns, r.run.tests[t].read.ns);
     }},
    {"write_p50_ns", kTestBlock, [](CsvLine& o, const Row& r, int t) { Latency(o, r, t, 0, PhaseLatency::kP50); }},
    {"write_p99_ns", kTestBlock, [](CsvLine& o, const Row& r, int t) { Latency(o, r, t, 0, PhaseLatency::kP99); }},
    {"write_max_ns", kTestBlock, [](CsvLine& o, const Row& r, int t) { Latency(o, r, t, 0, PhaseLatency::kMax); }},
    {"read_p50_ns", kTestBlock, [](CsvLine& o, const Row& r, int t) { Latency(o, r, t, 1, PhaseLatency::kP50); }},
    {"read_p99_ns", kTestBlock, [](CsvLine& o, const Row& r, int t) { Latency(o, r, t, 1, PhaseLatency::kP99); }},
    {"read_max_ns", kTestBlock, [](CsvLine& o, const Row& r, int t) { Latency(o, r, t, 1, PhaseLatency::kMax); }},
    {"step", kTestBlock, [](CsvLine& o, const Row& r, int t) { o.Text(r.Text(r.run.tests[t].step)); }},
    {"reason", kTestBlock, [](CsvLine& o, const Row& r, int t) { o.Text(r.Text(r.run.tests[t].reason)); }},
    {"write_total", kOnce, [](CsvLine& o, const Row& r, int) { Total(o, r, true, false); }},
    {"read_total", kOnce, [](CsvLine& o, const Row& r, int) { Total(o, r, false, false); }},
    {"write_total_ns", kOnce, [](CsvLine& o, const Row& r, int) { Total(o, r, true, true); }},
    {"read_total_ns", kOnce, [](CsvLine& o, const Row& r, int) { Total(o, r, false, true); }},
    {"stopped_ns", kOnce, [](CsvLine& o, const Row& r, int) { o.Number(r.run.has_stopped, r.run.stopped_ns); }},
    {"status", kOnce, [](CsvLine& o, const Row& r, int) { o.Text(StateWord(r.run.state)); }},
    {"fault_line", kOnce, [](CsvLine& o, const Row& r, int) { o.Number(r.run.fault_line != 0, r.run.fault_line); }},
    // Lines of a report file that are no report: where they are.
    {"detail", kOnce, [](CsvLine& o, const Row& r, int) {
       if (r.run.origin == Origin::kReport && r.run.state == State::kUnreadable) o.Text(LinesOf(r.run));
       else if (r.record() && r.run.state == State::kDamaged) o.Text(DamageOf(r.pool, r.run));
       else o.Text(r.Text(r.run.detail));
     }},
};
// clang-format on

// A value of a row: a column, and the test it is of (0 for a column of
// the run).
struct Cell {
  std::uint8_t column;
  std::uint8_t test;
};

// The row's cells in order, or their count (when into is null).
constexpr std::size_t Cells(Cell* into) {
  constexpr std::size_t kCount = std::size(kColumns);
  std::size_t n = 0;
  auto put = [&](std::size_t column, int test) {
    if (into) into[n] = {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(test)};
    ++n;
  };
  for (std::size_t i = 0; i < kCount;) {
    if (kColumns[i].repeat == kOnce) {
      put(i++, 0);
      continue;
    }
    std::size_t end = i + 1;
    if (kColumns[i].repeat == kTestBlock)
      while (end < kCount && kColumns[end].repeat == kTestBlock) ++end;
    for (int t = 0; t < kTestCount; ++t)
      for (std::size_t k = i; k < end; ++k) put(k, t);
    i = end;
  }
  return n;
}
constexpr std::size_t kCellCount = Cells(nullptr);
struct RowCells {
  Cell cells[kCellCount];
  constexpr RowCells() : cells{} { Cells(cells); }
};
constexpr RowCells kRow;

// Each column in order with the test it is of.
template <typename F>
void ForEachColumn(F f) {
  for (const Cell& c : kRow.cells) f(kColumns[c.column], c.test);
}

// A row's values, each cell's writer called straight (and so made inline).
template <std::size_t I>
void PutCell(CsvLine& o, const Row& r) {
  constexpr Cell kCell = kRow.cells[I];
  constexpr auto kPut = kColumns[kCell.column].put;
  kPut(o, r, kCell.test);
}
template <std::size_t... I>
void PutRow(CsvLine& o, const Row& r, std::index_sequence<I...>) {
  (PutCell<I>(o, r), ...);
}

void Header(std::FILE* out) {
  CsvLine h;
  ForEachColumn([&](const Column& c, int t) {
    if (c.repeat == kOnce) h.Text(c.name);
    else h.Text(std::string(c.name) + "_" + std::to_string(disktest::kTests[t].record_size));
  });
  h.Out(out);
}

}  // namespace

std::string CsvOutput::Make(const Batch& batch) const {
  std::string rows;
  rows.reserve(batch.runs.size() * 768);  // about a record's row
  CsvLine o;
  // The runs of a batch mostly fall in a few groups: each one's name is
  // made once (for the few named last).
  constexpr std::size_t kNamed = 8;
  std::deque<std::pair<Group, std::string>> named;
  auto name = [&named](Group&& group) -> std::string_view {
    for (const auto& [g, n] : named)
      if (g == group) return n;
    if (named.size() == kNamed) named.pop_back();
    std::string n = GroupName(group);
    return named.emplace_front(std::move(group), std::move(n)).second;
  };
  for (const Listed& l : batch.runs) {
    TimeRoom room;
    const bool run = IsRun(l.run->state);
    const Row row{*l.pool,
                  *l.run,
                  l.number,
                  inputs_,
                  StartTextsOf(*l.pool, *l.run, room),
                  run ? name(GroupOf(*l.pool, *l.run)) : std::string_view()};
    PutRow(o, row, std::make_index_sequence<kCellCount>());
    o.Out(rows);
  }
  return rows;
}

void CsvOutput::Use(std::string&& rows) {
  if (!header_) Header(out_);
  header_ = true;
  std::fwrite(rows.data(), 1, rows.size(), out_);
}

void CsvOutput::Finish() {
  if (!header_) Header(out_);
  header_ = true;
}

}  // namespace history
