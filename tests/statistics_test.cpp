// The rank statistics on cases whose answers are known by hand (SciPy's
// agreement over a wider table is statistics_oracle's).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "history/statistics.h"

namespace {

using history::HodgesLehmann;
using history::MannWhitney;

TEST(Statistics, FullySeparatedSetsOfFiveHaveTheSmallestExactPAndTheTabledInterval) {
  // Of the 252 ways to order 5 and 5 values, one puts all of a first:
  // two-sided, p = 2/252. The differences 1 to 9 come 1, 2, 3, 4, 5, 4,
  // 3, 2, 1 times; the 95% interval of 5 and 5 runs from the third
  // smallest to the third largest.
  std::vector<double> a = {1, 2, 3, 4, 5}, b = {6, 7, 8, 9, 10};
  history::RankTest t = MannWhitney(a, b);
  EXPECT_TRUE(t.exact);
  EXPECT_EQ(t.u, 0);
  EXPECT_DOUBLE_EQ(t.p, 2.0 / 252);
  history::Shift s = HodgesLehmann(a, b, 0.95);
  ASSERT_TRUE(s.bounded);
  EXPECT_EQ(s.estimate, 5);
  EXPECT_EQ(s.low, 2);
  EXPECT_EQ(s.high, 8);

  // The other way round: U of the other set, the same p, the shift negated.
  history::RankTest back = MannWhitney(b, a);
  EXPECT_EQ(back.u, 25);
  EXPECT_DOUBLE_EQ(back.p, t.p);
  history::Shift r = HodgesLehmann(b, a, 0.95);
  EXPECT_EQ(r.estimate, -5);
  EXPECT_EQ(r.low, -8);
  EXPECT_EQ(r.high, -2);
}

TEST(Statistics, EqualValuesGiveNoEvidenceAndTheNormalApproximation) {
  std::vector<double> a(6, 7.0), b(7, 7.0);
  history::RankTest t = MannWhitney(a, b);
  EXPECT_FALSE(t.exact) << "ties";
  EXPECT_EQ(t.p, 1);
  history::Shift s = HodgesLehmann(a, b, 0.95);
  EXPECT_TRUE(s.bounded);
  EXPECT_EQ(s.low, 0);
  EXPECT_EQ(s.high, 0);

  std::vector<double> same = {3, 1, 4, 1.5, 9};
  EXPECT_EQ(MannWhitney(same, same).p, 1);
  history::Shift itself = HodgesLehmann(same, same, 0.95);
  EXPECT_EQ(itself.estimate, 0);
  EXPECT_LT(itself.low, 0);
  EXPECT_GT(itself.high, 0);
}

TEST(Statistics, SetsTooSmallForTheLevelHaveNoBoundedInterval) {
  // 2 and 2: the smallest two-sided p is 2/6, never below 0.05.
  history::Shift s = HodgesLehmann(std::vector<double>{1, 2}, std::vector<double>{5, 6}, 0.95);
  EXPECT_FALSE(s.bounded);
  EXPECT_TRUE(std::isinf(s.low) && std::isinf(s.high));
  EXPECT_EQ(s.estimate, 4);
}

TEST(Statistics, HolmAdjustsStepDownAndKeepsTheOrderGiven) {
  // Sorted: 0.005 x 4 = 0.02, 0.01 x 3 = 0.03, 0.03 x 2 = 0.06, 0.04 x 1
  // = 0.04, raised to the 0.06 before it.
  std::vector<double> p = {0.01, 0.04, 0.03, 0.005};
  std::vector<double> adjusted = history::Holm(p);
  ASSERT_EQ(adjusted.size(), 4u);
  EXPECT_DOUBLE_EQ(adjusted[0], 0.03);
  EXPECT_DOUBLE_EQ(adjusted[1], 0.06);
  EXPECT_DOUBLE_EQ(adjusted[2], 0.06);
  EXPECT_DOUBLE_EQ(adjusted[3], 0.02);
  EXPECT_EQ(history::Holm(std::vector<double>{0.5, 0.9})[1], 1) << "never above 1";
}

}  // namespace
