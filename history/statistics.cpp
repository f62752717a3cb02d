#include "history/statistics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>

namespace history {

namespace {

// The exact distribution is summed in m * n * m * n / 4 steps: beyond this
// many pairs the normal approximation, which is then within a small part
// of a percent of it, stands in (a set of 8 runs against one of 2,500).
constexpr std::size_t kExactPairs = 20'000;

// How many of the arrangements of m values of one set and n of another, all
// distinct, give U = k, for every k from 0 to m * n: the recurrence
// f(m, n, k) = f(m - 1, n, k - n) + f(m, n - 1, k), in doubles (only sums
// of positive counts: exact to the last bits).
std::vector<double> CountsOfU(std::size_t m, std::size_t n) {
  if (m > n) std::swap(m, n);
  // f[i] holds f(i, j, k) for the j reached so far, k from 0 to i * j.
  std::vector<std::vector<double>> f(m + 1, std::vector<double>(m * n + 1, 0.0));
  for (std::size_t i = 0; i <= m; ++i) f[i][0] = 1;
  for (std::size_t j = 1; j <= n; ++j)
    for (std::size_t i = 1; i <= m; ++i)
      for (std::size_t k = j; k <= i * j; ++k) f[i][k] += f[i - 1][k - j];
  return f[m];
}

// The two-sided p-value of u (the larger of U and m * n - U) from the
// exact counts: twice the chance of u or more.
struct ExactTail {
  std::vector<double> upper;  // upper[u]: the counts of u and more
  double total = 0;
  explicit ExactTail(std::size_t m, std::size_t n) {
    std::vector<double> counts = CountsOfU(m, n);
    upper.assign(counts.size() + 1, 0.0);
    for (std::size_t k = counts.size(); k-- > 0;) upper[k] = upper[k + 1] + counts[k];
    total = upper[0];
  }
  double P(std::size_t u) const { return std::min(1.0, 2 * upper[u] / total); }
};

// The counts of the sizes asked for last on this thread: the figures of a
// group of runs, compared one after the other, mostly have the same.
const ExactTail& TailOf(std::size_t m, std::size_t n) {
  thread_local std::size_t last_m = 0, last_n = 0;
  thread_local std::optional<ExactTail> last;
  if (!last || last_m != std::min(m, n) || last_n != std::max(m, n)) {
    last.emplace(m, n);
    last_m = std::min(m, n);
    last_n = std::max(m, n);
  }
  return *last;
}

// The normal approximation's two-sided p-value of u, with the variance
// corrected for ties (tie_term: the sum of t^3 - t over groups of t equal
// values) and half a rank of continuity correction.
double NormalP(double u, std::size_t m, std::size_t n, double tie_term) {
  double mn = static_cast<double>(m) * static_cast<double>(n);
  double all = static_cast<double>(m + n);
  double variance = mn / 12 * ((all + 1) - tie_term / (all * (all - 1)));
  if (!(variance > 0)) return 1;
  double z = (u - mn / 2 - 0.5) / std::sqrt(variance);
  return std::clamp(std::erfc(z / std::sqrt(2.0)), 0.0, 1.0);
}

// The sum of t^3 - t over the groups of t equal values of sorted values.
double TieTerm(const std::vector<double>& sorted) {
  double term = 0;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    auto t = static_cast<double>(j - i);
    term += t * t * t - t;
    i = j;
  }
  return term;
}

bool Exact(std::size_t m, std::size_t n, bool ties) {
  return std::min(m, n) <= kExactLargest && !ties && m * n <= kExactPairs;
}

std::vector<double> Sorted(std::span<const double> values) {
  std::vector<double> v(values.begin(), values.end());
  std::sort(v.begin(), v.end());
  return v;
}

// The differences y - x of two sorted sets, taken in order without
// listing them: Count(t) is how many are at most t, in m + n steps (as x
// grows, more of y's first values are within t of it).
class Differences {
 public:
  Differences(const std::vector<double>& x, const std::vector<double>& y) : x_(x), y_(y) {}
  std::size_t size() const { return x_.size() * y_.size(); }

  std::size_t Count(double t) const {
    std::size_t count = 0, j = 0;
    for (double x : x_) {
      while (j < y_.size() && y_[j] - x <= t) ++j;
      count += j;
    }
    return count;
  }

  // The k-th smallest, from 1: the least double t with Count(t) >= k,
  // found by halving the doubles between the least and the greatest
  // difference in the order of their bits (at most 64 steps), so that it
  // is one of the differences exactly.
  double Kth(std::size_t k) const {
    double low = y_.front() - x_.back(), high = y_.back() - x_.front();
    if (Count(low) >= k) return low;
    std::uint64_t below = Key(low), at = Key(high);  // Count(below) < k <= Count(at)
    while (at - below > 1) {
      std::uint64_t mid = below + (at - below) / 2;
      if (Count(Value(mid)) >= k) at = mid;
      else below = mid;
    }
    return Value(at) + 0.0;  // a difference of 0 is +0, never the -0 just below it
  }

 private:
  static constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  // A double's bits as a number that grows with it.
  static std::uint64_t Key(double v) {
    auto bits = std::bit_cast<std::uint64_t>(v);
    return bits & kSign ? ~bits : bits | kSign;
  }
  static double Value(std::uint64_t key) { return std::bit_cast<double>(key & kSign ? key & ~kSign : ~key); }

  const std::vector<double>& x_;
  const std::vector<double>& y_;
};

}  // namespace

RankTest MannWhitney(std::span<const double> a, std::span<const double> b) {
  RankTest r;
  std::size_t m = a.size(), n = b.size();
  if (m == 0 || n == 0) return r;
  // Ranks of both sets together, the mean rank for equal values.
  std::vector<std::size_t> order(m + n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto value = [&](std::size_t i) { return i < m ? a[i] : b[i - m]; };
  std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return value(i) < value(j); });
  double rank_sum = 0, tie_term = 0;
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j < order.size() && value(order[j]) == value(order[i])) ++j;
    double rank = static_cast<double>(i + j + 1) / 2;  // of ranks i + 1 to j
    for (std::size_t k = i; k < j; ++k)
      if (order[k] < m) rank_sum += rank;
    auto t = static_cast<double>(j - i);
    tie_term += t * t * t - t;
    i = j;
  }
  double mn = static_cast<double>(m) * static_cast<double>(n);
  r.u = rank_sum - static_cast<double>(m) * static_cast<double>(m + 1) / 2;
  double larger = std::max(r.u, mn - r.u);
  r.exact = Exact(m, n, tie_term > 0);
  r.p = r.exact ? TailOf(m, n).P(static_cast<std::size_t>(larger)) : NormalP(larger, m, n, tie_term);
  return r;
}

Shift HodgesLehmann(std::span<const double> a, std::span<const double> b, double confidence) {
  Shift s;
  std::size_t m = a.size(), n = b.size();
  if (m == 0 || n == 0) return s;
  std::vector<double> x = Sorted(a), y = Sorted(b);
  Differences d(x, y);
  std::size_t all = d.size();
  s.estimate = all % 2 ? d.Kth((all + 1) / 2) : (d.Kth(all / 2) + d.Kth(all / 2 + 1)) / 2;

  // Between two neighbouring differences, a + shift and b have no value in
  // common, and the test's U is the number of differences below the shift:
  // it is rejected where that number, or all less it, is beyond c. Equal
  // values within a set stay equal: they alone decide the test's method
  // and its correction for ties there.
  double within = TieTerm(x) + TieTerm(y);
  s.exact = Exact(m, n, within > 0);
  double alpha = 1 - confidence;
  std::size_t c = all;  // the largest U not rejected
  if (s.exact) {
    const ExactTail& tail = TailOf(m, n);
    while (c > 0 && tail.P(c) <= alpha) --c;
  } else {
    double mn = static_cast<double>(all);
    double spread = std::sqrt(mn / 12 * (static_cast<double>(m + n + 1)));
    double guess = std::floor(mn / 2 + 0.5 + 2 * spread);
    c = std::min(all, static_cast<std::size_t>(std::max(0.0, guess)));
    while (c < all && NormalP(static_cast<double>(c + 1), m, n, within) > alpha) ++c;
    while (c > 0 && NormalP(static_cast<double>(c), m, n, within) <= alpha) --c;
  }
  std::size_t k = all - c;  // the interval runs from the k-th difference to the k-th from the top
  if (k == 0) {
    s.low = -std::numeric_limits<double>::infinity();
    s.high = std::numeric_limits<double>::infinity();
    return s;
  }
  s.low = d.Kth(k);
  s.high = d.Kth(all + 1 - k);
  s.bounded = true;
  return s;
}

std::vector<double> Holm(std::span<const double> p) {
  std::size_t count = p.size();
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return p[i] < p[j]; });
  std::vector<double> adjusted(count);
  double highest = 0;
  for (std::size_t rank = 0; rank < count; ++rank) {
    double v = std::min(1.0, static_cast<double>(count - rank) * p[order[rank]]);
    highest = std::max(highest, v);
    adjusted[order[rank]] = highest;
  }
  return adjusted;
}

}  // namespace history
