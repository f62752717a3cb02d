// Rank statistics for telling two sets of runs apart without assuming how
// their values are spread: the Mann-Whitney U test, the Hodges-Lehmann
// shift with its interval from the same ranks, and Holm's correction for
// testing many figures at once. Pure functions of the values.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace history {

// The two-sided Mann-Whitney U test of a against b. As the usual reference
// (SciPy's mannwhitneyu, its default method) computes it: exact when the
// smaller set has at most kExactLargest values and no value occurs twice in
// both sets together; otherwise the normal approximation, with the
// variance corrected for ties and half a rank of continuity correction.
inline constexpr std::size_t kExactLargest = 8;
struct RankTest {
  double u = 0;        // pairs (x of a, y of b) with x > y, a tie counted a half
  double p = 1;        // two-sided
  bool exact = false;  // from the exact distribution of U
};
RankTest MannWhitney(std::span<const double> a, std::span<const double> b);

// The shift of b against a (b's values less a's): the median of every
// difference y - x (the Hodges-Lehmann estimate), and the interval of the
// shifts d that the test above, at the given level, does not reject for
// a + d against b: an interval between two of the differences, with at
// least the given confidence whatever the values' distribution.
// Unbounded when the sets are too small for the level.
struct Shift {
  double estimate = 0;
  double low = 0, high = 0;
  bool bounded = false;
  bool exact = false;  // the interval from the exact distribution of U
};
Shift HodgesLehmann(std::span<const double> a, std::span<const double> b, double confidence);

// Holm's step-down correction of p-values for testing them all at once:
// each p-value adjusted so that rejecting where the adjusted one is at most
// alpha rejects a true hypothesis among them all with a probability of at
// most alpha. In the order given.
std::vector<double> Holm(std::span<const double> p);

}  // namespace history
