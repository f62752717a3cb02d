#include "history/compare.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>

#include "history/groups.h"
#include "report/grouped.h"
#include "report/spread.h"

namespace history {

namespace {

constexpr const char* kPhaseNames[kPhaseCount] = {"write", "read"};

// The figures a group's runs have: a report keeps its times in whole
// milliseconds and its figures only as the fields' last digits, which
// are no ratings to compare; a record keeps the exact figures, and in
// the device mode each phase's record times. Each test's time varies much
// with the machine's pace at the run's moment, which moves the writes and
// the reads of one run together: the run's writes over its reads cancels
// it, and tells writes that slowed alone in far fewer runs.
std::vector<Figure> FiguresOf(Origin origin, bool sync) {
  std::vector<Figure> figures;
  if (origin == Origin::kRecord) {
    figures.push_back({Figure::Kind::kCpu});
    figures.push_back({Figure::Kind::kDisk});
  }
  for (int t = 0; t < kTestCount; ++t)
    for (int phase = 0; phase < kPhaseCount; ++phase) figures.push_back({Figure::Kind::kTime, t, phase});
  figures.push_back({Figure::Kind::kWrites});
  figures.push_back({Figure::Kind::kReads});
  // A ratio of sums of whole milliseconds is too coarse to tell a tenth,
  // and a report's cached reads often sum to 0 ms.
  if (origin == Origin::kRecord) figures.push_back({Figure::Kind::kWritesOverReads});
  if (origin == Origin::kRecord && sync)
    for (int t = 0; t < kTestCount; ++t)
      for (int phase = 0; phase < kPhaseCount; ++phase)
        for (bool p99 : {false, true}) figures.push_back({Figure::Kind::kLatency, t, phase, p99});
  return figures;
}

// A phase's five times summed, in ms, of a run that has them all.
std::optional<double> PhaseSum(const Run& run, int phase) {
  bool record = run.origin == Origin::kRecord;
  std::uint64_t sum = 0;  // in the run's own unit: a record's ns, a report's ms
  for (const RunTest& t : run.tests) {
    const PhaseTime& p = phase == 0 ? t.write : t.read;
    if (record ? !p.has_ns : !p.has_ms) return std::nullopt;
    sum += record ? p.ns : p.ms;
  }
  return record ? static_cast<double>(sum) / 1e6 : static_cast<double>(sum);
}

struct Sides {
  std::vector<const Run*> base, after;
};

std::vector<double> Values(const Pool& pool, const std::vector<const Run*>& runs, const Figure& figure) {
  std::vector<double> values;
  for (const Run* run : runs)
    if (std::optional<double> v = figure.ValueOf(pool, *run)) values.push_back(*v);
  return values;
}

std::vector<double> Logarithms(const std::vector<double>& values) {
  std::vector<double> logs;
  for (double v : values) logs.push_back(std::log(v));
  return logs;
}

FigureComparison CompareFigure(const Pool& pool, const Sides& sides, const Figure& figure) {
  FigureComparison f;
  f.figure = figure;
  f.base = Values(pool, sides.base, figure);
  f.after = Values(pool, sides.after, figure);
  if (f.base.size() < kFewestCompared || f.after.size() < kFewestCompared) return f;
  f.base_median = report::SpreadOf(f.base).median;
  f.after_median = report::SpreadOf(f.after).median;
  auto positive = [](const std::vector<double>& v) {
    for (double x : v)
      if (!(x > 0)) return false;
    return true;
  };
  if (!positive(f.base) || !positive(f.after)) {
    f.verdict = Verdict::kNoRatio;
    return f;
  }
  // A change of speed scales a figure: on logarithms it is a shift, whose
  // interval is one of ratios.
  f.ratio = f.after_median / f.base_median;
  f.shift = HodgesLehmann(Logarithms(f.base), Logarithms(f.after), kConfidence);
  f.low = std::exp(f.shift.low);
  f.high = std::exp(f.shift.high);
  f.estimate = std::exp(f.shift.estimate);
  f.test = MannWhitney(f.base, f.after);
  f.verdict = Verdict::kSame;
  return f;
}

}  // namespace

std::string Figure::Name() const {
  switch (kind) {
    case Kind::kCpu:
      return "CPU";
    case Kind::kDisk:
      return "disk";
    case Kind::kWrites:
      return "writes";
    case Kind::kReads:
      return "reads";
    case Kind::kWritesOverReads:
      return "writes/reads";
    case Kind::kTime:
    case Kind::kLatency:
      break;
  }
  // Appended piece by piece: "T" + a temporary is an insert at its front,
  // which g++ -O3 takes for an overlapping copy.
  std::string name = "T";
  name += std::to_string(test + 1);
  name += ' ';
  name += kPhaseNames[phase];
  if (kind == Kind::kLatency) name += p99 ? " p99" : " p50";
  return name;
}

std::string Figure::Label() const {
  std::string label = Name();
  if (*Unit() && !Rating()) label.append(" ").append(Unit());
  return label;
}

const char* Figure::Unit() const {
  switch (kind) {
    case Kind::kCpu:
      return "x 8 MHz 80286";
    case Kind::kDisk:
      return "x type 1 disk";
    case Kind::kTime:
    case Kind::kWrites:
    case Kind::kReads:
      return "ms";
    case Kind::kLatency:
      return "us";
    case Kind::kWritesOverReads:
      return "";
  }
  return "";
}

int Figure::Decimals() const { return Rating() || kind == Kind::kLatency ? 2 : 3; }

std::string Figure::Amount(double value) const {
  std::string s = report::Grouped(value, Decimals());
  if (*Unit()) s.append(" ").append(Unit());
  return s;
}

std::optional<double> Figure::ValueOf(const Pool& pool, const Run& run) const {
  bool record = run.origin == Origin::kRecord;
  switch (kind) {
    case Kind::kCpu:
      if (record && run.has_cpu && std::isfinite(run.cpu)) return run.cpu;
      return std::nullopt;
    case Kind::kDisk:
      if (record && run.has_disk && std::isfinite(run.disk)) return run.disk;
      return std::nullopt;
    case Kind::kTime: {
      const RunTest& t = run.tests[test];
      const PhaseTime& p = phase == 0 ? t.write : t.read;
      if (record) return p.has_ns ? std::optional<double>(static_cast<double>(p.ns) / 1e6) : std::nullopt;
      return p.has_ms ? std::optional<double>(p.ms) : std::nullopt;
    }
    case Kind::kLatency: {
      const TestLatency* l = LatencyOf(pool, run, test);
      if (!l) return std::nullopt;
      const PhaseLatency& p = l->phase[phase];
      unsigned char which = p99 ? PhaseLatency::kP99 : PhaseLatency::kP50;
      if (!(p.has & which)) return std::nullopt;
      return static_cast<double>(p99 ? p.p99_ns : p.p50_ns) / 1e3;
    }
    case Kind::kWrites:
      return PhaseSum(run, 0);
    case Kind::kReads:
      return PhaseSum(run, 1);
    case Kind::kWritesOverReads: {
      std::optional<double> writes = PhaseSum(run, 0), reads = PhaseSum(run, 1);
      if (!writes || !reads || !(*reads > 0)) return std::nullopt;
      return *writes / *reads;
    }
  }
  return std::nullopt;
}

const char* VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::kFaster:
      return "faster";
    case Verdict::kSlower:
      return "slower";
    case Verdict::kSame:
      return "~";
    case Verdict::kTooFew:
      return "too few runs";
    case Verdict::kNoRatio:
      return "no ratio";
  }
  return "";
}

std::string TooFewText(std::size_t base, std::size_t after) {
  return std::string(VerdictWord(Verdict::kTooFew)) + " (" + std::to_string(base) + " and " +
         std::to_string(after) + "): run with --rounds";
}

std::string NotComparedText(const GroupComparison& g) {
  if (g.OneSide()) {
    bool base = g.after_runs + g.after_left == 0;
    std::size_t runs = base ? g.base_runs + g.base_left : g.after_runs + g.after_left;
    return std::string("only in the ") + (base ? "base" : "new runs") + " (" + std::to_string(runs) +
           (runs == 1 ? " run" : " runs") + "), not compared";
  }
  return g.Compared() ? std::string() : TooFewText(g.base_runs, g.after_runs);
}

Comparison Compare(const Pool& pool, const std::deque<Run>& base, const std::deque<Run>& after) {
  Comparison c;
  std::deque<Sides> sides;
  std::map<Group, std::size_t> index;
  auto take = [&](const std::deque<Run>& runs, bool is_base) {
    for (const Run& run : runs) {
      if (!IsRun(run.state)) continue;
      Group group = ComparedGroupOf(pool, run);
      auto [at, added] = index.try_emplace(group, c.groups.size());
      if (added) {
        GroupComparison g;
        g.name = GroupName(group);
        g.origin = run.origin;
        g.sync = group.sync;
        c.groups.push_back(std::move(g));
        sides.push_back({});
      }
      GroupComparison& g = c.groups[at->second];
      bool complete = run.state == State::kComplete;
      if (complete) (is_base ? sides[at->second].base : sides[at->second].after).push_back(&run);
      (is_base ? (complete ? g.base_runs : g.base_left) : (complete ? g.after_runs : g.after_left)) += 1;
    }
  };
  take(base, true);
  take(after, false);

  std::vector<double> p;
  for (std::size_t i = 0; i < c.groups.size(); ++i) {
    GroupComparison& g = c.groups[i];
    if (!g.Compared()) continue;
    for (const Figure& figure : FiguresOf(g.origin, g.sync)) {
      g.figures.push_back(CompareFigure(pool, sides[i], figure));
      if (g.figures.back().Compared()) p.push_back(g.figures.back().test.p);
    }
  }
  // Every p-value corrected for all of them, so that the chance of any
  // verdict on noise alone, in the whole comparison, is at most the level.
  c.tests = p.size();
  std::vector<double> holm = Holm(p);
  std::size_t next = 0;
  for (GroupComparison& g : c.groups) {
    for (FigureComparison& f : g.figures) {
      if (!f.Compared()) continue;
      f.p_holm = holm[next++];
      bool beyond = f.shift.bounded && (f.low > 1 || f.high < 1);
      if (!beyond || f.p_holm > kLevel) continue;
      bool larger = f.low > 1;
      f.verdict = larger == f.figure.Rating() ? Verdict::kFaster : Verdict::kSlower;
    }
  }
  return c;
}

bool SlowerBeyond(const Comparison& comparison, double fraction) {
  for (const GroupComparison& g : comparison.groups) {
    // Reads that quickened raise the writes over the reads as writes that
    // slowed do: the ratio then tells no regression.
    bool reads_faster = false;
    for (const FigureComparison& f : g.figures)
      reads_faster = reads_faster || (f.figure.kind == Figure::Kind::kReads && f.verdict == Verdict::kFaster);
    for (const FigureComparison& f : g.figures) {
      if (f.figure.kind == Figure::Kind::kWritesOverReads && reads_faster) continue;
      if (f.verdict == Verdict::kSlower && f.SlowdownLow() > 1 + fraction) return true;
    }
  }
  return false;
}

}  // namespace history
