// Two sets of runs compared group by group: for each figure of the runs
// of a group on both sides, the medians, their ratio with an interval that
// assumes no distribution, the rank test's p-value and a verdict; groups
// on one side only, or with too few runs, said as such.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "history/run.h"
#include "history/statistics.h"

namespace history {

// The fewest complete runs on each side for a verdict.
inline constexpr std::size_t kFewestCompared = 5;
// The interval's confidence and the test's level.
inline constexpr double kConfidence = 0.95;
inline constexpr double kLevel = 0.05;

// A figure the runs of a group are compared by.
struct Figure {
  enum class Kind : unsigned char {
    kCpu,
    kDisk,
    kTime,
    kLatency,
    // The run's own times, of a run with all five tests' write and read
    // times: the writes summed, the reads summed, and the one over the
    // other, in which the pace of the machine at the run's moment, which
    // moves both, cancels.
    kWrites,
    kReads,
    kWritesOverReads,
  };
  Kind kind = Kind::kCpu;
  int test = 0;               // kTime, kLatency: the test, from 0
  int phase = 0;              // kTime, kLatency: 0 write, 1 read
  bool p99 = false;           // kLatency: the 99th percentile, else the median
  std::string Name() const;   // "CPU", "disk", "T1 write", "T1 write p99", "writes", "writes/reads"
  std::string Label() const;  // with the unit where it is no rating's: "T1 write ms"
  const char* Unit() const;   // "ms", "us", ...; "" for a ratio
  int Decimals() const;       // of a value in that unit
  std::string Amount(double value) const;                                    // "12.345 ms"
  bool Rating() const { return kind == Kind::kCpu || kind == Kind::kDisk; }  // larger is faster
  // The run's value in the figure's unit, when it has one.
  std::optional<double> ValueOf(const Pool& pool, const Run& run) const;
};

enum class Verdict : unsigned char {
  kFaster,
  kSlower,
  kSame,     // no change beyond the noise: "~"
  kTooFew,   // fewer than kFewestCompared values on a side
  kNoRatio,  // a value of zero (a report's whole milliseconds): no ratio
};
const char* VerdictWord(Verdict verdict);

struct FigureComparison {
  Figure figure;
  std::vector<double> base, after;  // the values, in the runs' order
  double base_median = 0, after_median = 0;
  double ratio = 0;                        // after_median / base_median
  Shift shift;                             // of the logarithms: its bounds are log ratios
  double low = 0, high = 0, estimate = 0;  // the interval of the ratio and its Hodges-Lehmann estimate
  RankTest test;
  double p_holm = 1;  // after Holm's correction over every comparison
  Verdict verdict = Verdict::kTooFew;
  bool Compared() const {
    return verdict == Verdict::kFaster || verdict == Verdict::kSlower || verdict == Verdict::kSame;
  }
  // How many times as slow the after runs are, at least and at most (a
  // time's ratio, a rating's inverse).
  double SlowdownLow() const { return figure.Rating() ? 1 / high : low; }
  double SlowdownHigh() const { return figure.Rating() ? 1 / low : high; }
};

struct GroupComparison {
  std::string name;                 // the group's, as GroupName says it
  Origin origin = Origin::kRecord;  // how its runs were kept: a report's fields or a record's exact values
  bool sync = false;
  std::size_t base_runs = 0, after_runs = 0;  // complete: the runs compared
  std::size_t base_left = 0, after_left = 0;  // not complete: left out
  bool Compared() const { return base_runs >= kFewestCompared && after_runs >= kFewestCompared; }
  bool OneSide() const { return base_runs + base_left == 0 || after_runs + after_left == 0; }
  std::vector<FigureComparison> figures;  // when compared
};

// What a group says in place of its figures when it has no verdicts:
// "only in the base (6 runs), not compared", "too few runs (3 and 4): run
// with --rounds"; empty when it was compared.
std::string NotComparedText(const GroupComparison& group);
// A figure's or a group's, for its counts of runs.
std::string TooFewText(std::size_t base, std::size_t after);

struct Comparison {
  std::vector<GroupComparison> groups;  // in the order they first come, the base's first
  std::size_t tests = 0;                // the p-values Holm's correction is over
};

// The complete runs of after against those of base, taken in their pool.
Comparison Compare(const Pool& pool, const std::deque<Run>& base, const std::deque<Run>& after);

// Whether some figure is slower in after beyond the fraction given (0.05
// for 5 %) with its whole interval: a verdict of slower whose least
// slowdown is above 1 + fraction; the writes over the reads not where the
// reads were called faster.
bool SlowerBeyond(const Comparison& comparison, double fraction);

}  // namespace history
