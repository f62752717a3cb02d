// The spread of a figure over several runs: its median and quartiles, as
// the history and the closing line of repeated rounds give them.
#pragma once

#include <cstddef>
#include <vector>

namespace report {

// The median and the quartiles of some values (linear between the two
// nearest ranks, as most spreadsheets compute them).
struct Spread {
  std::size_t count = 0;
  double median = 0, lower = 0, upper = 0;  // lower and upper quartile
};
Spread SpreadOf(std::vector<double> values);

// The same of values already sorted, in any container of random access
// (a deque of a million runs' figures needs no room to grow in one piece).
template <typename Sorted>
Spread SpreadOfSorted(const Sorted& sorted) {
  auto rank = [&](double at) {
    auto below = static_cast<std::size_t>(at);
    std::size_t above = below + 1 < sorted.size() ? below + 1 : sorted.size() - 1;
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
  };
  Spread s;
  s.count = sorted.size();
  if (sorted.empty()) return s;
  double last = static_cast<double>(sorted.size() - 1);
  s.median = rank(last / 2);
  s.lower = rank(last / 4);
  s.upper = rank(last * 3 / 4);
  return s;
}

}  // namespace report
