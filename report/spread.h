// The spread of a figure over several runs: its median and quartiles, as
// the history and the closing line of repeated rounds give them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace report {

// The median and the quartiles of some values (linear between the two
// nearest ranks, as most spreadsheets compute them).
struct Spread {
  std::size_t count = 0;
  double median = 0, lower = 0, upper = 0;  // lower and upper quartile
};
Spread SpreadOf(std::vector<double> values);

// The spread of count values, each given by its rank: value(i) is the
// i-th smallest.
template <typename Value>
Spread SpreadAt(std::size_t count, Value value) {
  auto rank = [&](double at) {
    auto below = static_cast<std::size_t>(at);
    std::size_t above = below + 1 < count ? below + 1 : count - 1;
    double low = value(below), high = value(above);
    return low + (high - low) * (at - static_cast<double>(below));
  };
  Spread s;
  s.count = count;
  if (count == 0) return s;
  double last = static_cast<double>(count - 1);
  s.median = rank(last / 2);
  s.lower = rank(last / 4);
  s.upper = rank(last * 3 / 4);
  return s;
}

// The same of values already sorted, in any container of random access
// (a deque of a million runs' figures needs no room to grow in one piece).
template <typename Sorted>
Spread SpreadOfSorted(const Sorted& sorted) {
  return SpreadAt(sorted.size(), [&](std::size_t i) { return sorted[i]; });
}

// The same of values in any order, which it reorders: only the ranks the
// spread needs are put in their places, not every value.
template <typename Values>
Spread SpreadInPlace(Values& values) {
  std::size_t ranks[6], count = 0;
  SpreadAt(values.size(), [&](std::size_t i) {
    ranks[count++] = i;
    return 0.0;
  });
  for (std::size_t k = 1; k < count; ++k)  // six at most: in order by insertion
    for (std::size_t j = k; j > 0 && ranks[j] < ranks[j - 1]; --j) std::swap(ranks[j], ranks[j - 1]);
  auto from = values.begin();
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0 && ranks[k] == ranks[k - 1]) continue;
    auto at = values.begin() + static_cast<std::ptrdiff_t>(ranks[k]);
    std::nth_element(from, at, values.end());
    from = at + 1;
  }
  return SpreadOfSorted(values);
}

}  // namespace report
