// Two sets of runs compared: verdicts in the right direction, unlike runs
// never compared, too few runs said, and the table and CSV that say it.
#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "history/characters.h"
#include "history/compare.h"
#include "history/compare_table.h"

namespace {

using history::Figure;
using history::Verdict;

struct Kind {
  const char* host = "alpha";
  bool sync = false;
  history::Origin origin = history::Origin::kRecord;
};

// How the runs of a set differ from a plain one: factors on their writes,
// reads, disk figure.
struct Change {
  double writes = 1, reads = 1, disk = 1;
};

// The i-th complete run of a set: every value within 2% of its plain
// value, the spread the same in every set.
history::Run MakeRun(history::Pool& pool, const Kind& kind, int i, const Change& change = {}) {
  double noise = 1 + 0.004 * ((i * 7) % 11 - 5);
  history::Run r;
  r.origin = kind.origin;
  r.has_mode = true;
  r.sync = kind.sync;
  bool record = kind.origin == history::Origin::kRecord;
  r.has_cpu = r.has_disk = record;
  r.cpu = 4000 * noise;
  r.disk = 8000 * noise * change.disk;
  if (record) r.host = pool.Keep(std::string_view(kind.host));
  r.fs = pool.Keep(std::string_view("ext4"));
  for (int t = 0; t < history::kTestCount; ++t) {
    history::RunTest& test = r.tests[t];
    auto ns = [&](double base, double factor) { return static_cast<std::uint64_t>(base * noise * factor); };
    test.write.ns = ns(4e6 / (t + 1), change.writes);
    test.read.ns = ns(7e6 / (t + 1), change.reads);
    test.write.ms =
        static_cast<std::uint32_t>(test.write.ns / 100000);  // in whole ms, as if ten times as long
    test.read.ms = static_cast<std::uint32_t>(test.read.ns / 100000);
    test.write.has_ns = test.read.has_ns = record;
    test.write.has_ms = test.read.has_ms = true;
  }
  return r;
}

void Add(std::deque<history::Run>& runs, history::Pool& pool, const Kind& kind, int count,
         const Change& change = {}) {
  for (int i = 0; i < count; ++i)
    runs.push_back(MakeRun(pool, kind, i + static_cast<int>(runs.size()), change));
}

const history::GroupComparison* Group(const history::Comparison& c, const std::string& name,
                                      history::Origin origin = history::Origin::kRecord) {
  for (const history::GroupComparison& g : c.groups)
    if (g.name == name && g.origin == origin) return &g;
  return nullptr;
}

TEST(Compare, APlantedSlowdownIsSlowerOnlyWhereItWasPlantedAndBeyondItsBound) {
  history::Pool pool;
  std::deque<history::Run> base, after;
  Add(base, pool, {}, 10);
  Add(after, pool, {}, 10, {1.10, 1, 0.9});
  history::Comparison c = history::Compare(pool, base, after);
  ASSERT_EQ(c.groups.size(), 1u);
  const history::GroupComparison& g = c.groups[0];
  EXPECT_EQ(g.name, "alpha, cached, ext4");
  ASSERT_EQ(g.figures.size(), 15u) << "CPU, disk, each test's write and read, writes, reads, writes/reads";
  EXPECT_EQ(c.tests, 15u);
  for (const history::FigureComparison& f : g.figures) {
    SCOPED_TRACE(f.figure.Name());
    bool write = (f.figure.kind == Figure::Kind::kTime && f.figure.phase == 0) ||
                 f.figure.kind == Figure::Kind::kWrites || f.figure.kind == Figure::Kind::kWritesOverReads;
    bool disk = f.figure.kind == Figure::Kind::kDisk;
    // A time that grows is slower; a rating that falls is slower too.
    EXPECT_EQ(f.verdict, write || disk ? Verdict::kSlower : Verdict::kSame);
    EXPECT_NEAR(f.ratio, write ? 1.1 : disk ? 0.9 : 1, 1e-3);
    EXPECT_LE(f.low, f.ratio);
    EXPECT_GE(f.high, f.ratio);
  }
  EXPECT_TRUE(history::SlowerBeyond(c, 0.05));
  EXPECT_FALSE(history::SlowerBeyond(c, 0.15));

  history::Comparison same = history::Compare(pool, base, base);
  for (const history::FigureComparison& f : same.groups[0].figures) EXPECT_EQ(f.verdict, Verdict::kSame);
  EXPECT_FALSE(history::SlowerBeyond(same, 0));

  // A faster disk is faster; the figures' direction is theirs. Writes
  // and reads faster alike leave the one over the other as it was.
  std::deque<history::Run> quicker;
  Add(quicker, pool, {}, 10, {0.8, 0.8, 1.25});
  history::Comparison faster = history::Compare(pool, base, quicker);
  for (const history::FigureComparison& f : faster.groups[0].figures)
    if (f.figure.kind != Figure::Kind::kCpu) {
      bool apart = f.figure.kind == Figure::Kind::kWritesOverReads;
      EXPECT_EQ(f.verdict, apart ? Verdict::kSame : Verdict::kFaster) << f.figure.Name();
    }

  // Reads a fifth quicker, writes as they were: the writes over the reads
  // are slower, but that is no regression to fail on.
  std::deque<history::Run> reads;
  Add(reads, pool, {}, 10, {1, 0.8, 1});
  history::Comparison quicker_reads = history::Compare(pool, base, reads);
  for (const history::FigureComparison& f : quicker_reads.groups[0].figures) {
    if (f.figure.kind == Figure::Kind::kWritesOverReads) {
      EXPECT_EQ(f.verdict, Verdict::kSlower);
    }
  }
  EXPECT_FALSE(history::SlowerBeyond(quicker_reads, 0.05));
}

// Each run's writes and reads moved together by the machine's pace at its
// moment, by far more than the change: the writes' slowdown is lost in
// each time and in their sum, and told by the run's writes over its reads.
TEST(Compare, TheRunsWritesOverItsReadsTellsWritesSlowedInRunsOfAnyPace) {
  history::Pool pool;
  auto paced = [&](std::deque<history::Run>& runs, int count, double writes) {
    for (int i = 0; i < count; ++i) {
      history::Run r = MakeRun(pool, {}, i, {writes});
      double pace = 0.6 + 0.09 * ((i * 5) % 9), apart = 1 + 0.005 * ((i * 3) % 5 - 2);
      for (history::RunTest& t : r.tests) {
        t.write.ns = static_cast<std::uint64_t>(static_cast<double>(t.write.ns) * pace * apart);
        t.read.ns = static_cast<std::uint64_t>(static_cast<double>(t.read.ns) * pace);
      }
      runs.push_back(r);
    }
  };
  std::deque<history::Run> base, after;
  paced(base, 9, 1);
  paced(after, 9, 1.1);
  history::Comparison c = history::Compare(pool, base, after);
  ASSERT_EQ(c.groups.size(), 1u);
  for (const history::FigureComparison& f : c.groups[0].figures) {
    SCOPED_TRACE(f.figure.Name());
    bool apart = f.figure.kind == Figure::Kind::kWritesOverReads;
    EXPECT_EQ(f.verdict, apart ? Verdict::kSlower : Verdict::kSame);
    if (apart) {
      EXPECT_NEAR(f.ratio, 1.1, 0.01);
      EXPECT_LT(f.low, 1.1);
      EXPECT_GT(f.high, 1.1);
    }
  }
  std::string table = history::ComparisonTable(c, {"before.json", "after.json", 9, 9}, 80);
  EXPECT_NE(table.find("\n  writes/reads  "), std::string::npos) << table;
  EXPECT_NE(table.find("writes/reads: each run's writes over its own reads"), std::string::npos) << table;

  // A run without all five times has none of the run's own figures.
  for (int i = 0; i < 5; ++i) after[i].tests[i].read.has_ns = false;
  c = history::Compare(pool, base, after);
  for (const history::FigureComparison& f : c.groups[0].figures)
    if (f.figure.kind == Figure::Kind::kReads || f.figure.kind == Figure::Kind::kWritesOverReads) {
      EXPECT_EQ(f.verdict, Verdict::kTooFew) << f.figure.Name();
      EXPECT_EQ(f.after.size(), 4u);
    }
}

TEST(Compare, OnlyLikeRunsAreComparedAndAGroupOnOneSideIsNamed) {
  history::Pool pool;
  std::deque<history::Run> base, after;
  const Kind report{"", false, history::Origin::kReport};
  // Seven a side: with six, Holm's correction over the two groups' 27
  // figures leaves no verdict (the least p of six a side is 2/924).
  Add(base, pool, {}, 7);
  Add(base, pool, {"alpha", true}, 7);
  Add(base, pool, report, 7);
  Add(after, pool, {}, 7, {1.5, 1.5, 0.5});
  Add(after, pool, {"beta"}, 7);
  Add(after, pool, report, 7, {1.5});
  // Each side's reports in a file of its own: a report's file stands for
  // its machine within one set only.
  pool.inputs = {"before/VORLA.LOG", "after/VORLA.LOG"};
  for (history::Run& r : after) r.input = 1;
  history::Comparison c = history::Compare(pool, base, after);
  ASSERT_EQ(c.groups.size(), 4u);

  const history::GroupComparison* cached = Group(c, "alpha, cached, ext4");
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->base_runs, 7u);
  EXPECT_EQ(cached->after_runs, 7u) << "beta's runs are not alpha's";
  const history::GroupComparison* sync = Group(c, "alpha, sync, ext4");
  ASSERT_TRUE(sync);
  EXPECT_TRUE(sync->OneSide());
  EXPECT_TRUE(sync->figures.empty());
  const history::GroupComparison* beta = Group(c, "beta, cached, ext4");
  ASSERT_TRUE(beta);
  EXPECT_TRUE(beta->OneSide());

  // A report's runs are compared with reports only, and by their times
  // alone: its figures are the fields' last digits.
  const history::GroupComparison* reports = Group(c, "reports, cached", history::Origin::kReport);
  ASSERT_TRUE(reports);
  ASSERT_EQ(reports->figures.size(), 12u) << "the ten times, the writes and the reads";
  for (const history::FigureComparison& f : reports->figures) {
    bool sum = f.figure.kind == Figure::Kind::kWrites || f.figure.kind == Figure::Kind::kReads;
    EXPECT_TRUE(f.figure.kind == Figure::Kind::kTime || sum) << f.figure.Name();
    bool write = sum ? f.figure.kind == Figure::Kind::kWrites : f.figure.phase == 0;
    EXPECT_EQ(f.verdict, write ? Verdict::kSlower : Verdict::kSame) << f.figure.Name();
  }

  std::string table = history::ComparisonTable(c, {"before.json", "after.json", 21, 21}, 80);
  EXPECT_NE(table.find("alpha, sync, ext4: only in the base (7 runs), not compared"), std::string::npos)
      << table;
  EXPECT_NE(table.find("beta, cached, ext4: only in the new runs (7 runs), not compared"), std::string::npos);
  EXPECT_NE(table.find("reports, cached: 7 and 7 runs"), std::string::npos);
  EXPECT_NE(table.find("2 groups on one side only"), std::string::npos);
}

TEST(Compare, TooFewRunsAreSaidAndRunsNotCompleteLeftOut) {
  history::Pool pool;
  std::deque<history::Run> base, after;
  Add(base, pool, {}, 5);
  base[3].state = base[4].state = history::State::kFailed;
  Add(after, pool, {}, 4);
  history::Comparison c = history::Compare(pool, base, after);
  ASSERT_EQ(c.groups.size(), 1u);
  EXPECT_EQ(c.groups[0].base_runs, 3u);
  EXPECT_EQ(c.groups[0].base_left, 2u);
  EXPECT_TRUE(c.groups[0].figures.empty());
  EXPECT_EQ(c.tests, 0u);
  std::string table = history::ComparisonTable(c, {"a", "b", 5, 4}, 80);
  EXPECT_NE(table.find("alpha, cached, ext4: too few runs (3 and 4): run with --rounds"), std::string::npos)
      << table;

  // A group with runs enough, of which some lack a figure: that figure
  // alone has too few.
  Add(base, pool, {}, 5);
  Add(after, pool, {}, 2);
  for (int i = 0; i < 4; ++i) base[i + 5].has_disk = false;
  c = history::Compare(pool, base, after);
  for (const history::FigureComparison& f : c.groups[0].figures)
    EXPECT_EQ(f.verdict, f.figure.kind == Figure::Kind::kDisk ? Verdict::kTooFew : Verdict::kSame)
        << f.figure.Name();
  table = history::ComparisonTable(c, {"a", "b", 10, 6}, 80);
  EXPECT_NE(table.find("too few runs (4 and 6): run with --rounds"), std::string::npos) << table;
}

TEST(Compare, TheTableAlignsItsVerdictsInEightyColumnsAndTheCsvHasEveryNumber) {
  history::Pool pool;
  std::deque<history::Run> base, after;
  Kind sync{"a host with a long name, longer than any column", true};
  Add(base, pool, sync, 8);
  Add(after, pool, sync, 8, {1.1});
  // The device mode's record times: each test's median and 99th
  // percentile, the writes' slower too.
  for (std::deque<history::Run>* side : {&base, &after})
    for (history::Run& r : *side) {
      r.has_latency = true;
      r.latency = static_cast<std::uint32_t>(pool.latencies.size());
      for (int t = 0; t < history::kTestCount; ++t) {
        history::TestLatency l;
        for (history::PhaseLatency& p : l.phase) {
          p.has = history::PhaseLatency::kP50 | history::PhaseLatency::kP99;
          p.p50_ns = r.tests[t].write.ns / 1000;
          p.p99_ns = r.tests[t].read.ns / 100;
        }
        pool.latencies.push_back(l);
      }
    }
  history::Comparison c = history::Compare(pool, base, after);
  ASSERT_EQ(c.groups[0].figures.size(), 35u);

  std::string table = history::ComparisonTable(c, {"before.json", "after.json", 8, 8}, 80);
  std::istringstream lines(table);
  std::size_t verdict_at = std::string::npos, figure_lines = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(history::Columns(line), 80u) << line;
    for (const char* word : {" slower", " faster", " ~"}) {
      std::size_t at = line.rfind(word);
      if (at == std::string::npos || at + std::string(word).size() != line.size()) continue;
      ++figure_lines;
      if (verdict_at == std::string::npos) verdict_at = at;
      EXPECT_EQ(at, verdict_at) << line;
    }
  }
  EXPECT_EQ(figure_lines, 35u) << table;
  EXPECT_NE(table.find("Verdicts: 17 slower, 0 faster, 18 ~."), std::string::npos) << table;

  std::string csv = history::ComparisonCsv(c);
  std::istringstream rows(csv);
  std::string header;
  std::getline(rows, header);
  EXPECT_EQ(header.rfind("group,kept,mode,figure,unit,larger_is,base_runs,new_runs,base_median,", 0), 0u);
  auto fields = [](const std::string& row) {  // the commas outside quotes
    std::size_t n = 0;
    bool quoted = false;
    for (char ch : row) {
      if (ch == '"') quoted = !quoted;
      n += ch == ',' && !quoted;
    }
    return n;
  };
  std::size_t count = 0;
  for (std::string row; std::getline(rows, row); ++count) {
    EXPECT_EQ(fields(row), fields(header)) << row;
    EXPECT_EQ(row.back(), '\r');
  }
  EXPECT_EQ(count, 35u);
  EXPECT_NE(csv.find(",T1 write,ms,slower,8,8,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",writes,ms,slower,8,8,"), std::string::npos);
  EXPECT_NE(csv.find(",writes/reads,,slower,8,8,"), std::string::npos);
  EXPECT_NE(csv.find(",T1 write p50,us,slower,8,8,"), std::string::npos);
}

}  // namespace
