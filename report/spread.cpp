#include "report/spread.h"

#include <algorithm>
#include <cmath>

namespace report {

namespace {

double Rank(const std::vector<double>& sorted, double at) {
  auto below = static_cast<std::size_t>(std::floor(at));
  std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

}  // namespace

Spread SpreadOf(std::vector<double> values) {
  Spread s;
  s.count = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  double last = static_cast<double>(values.size() - 1);
  s.median = Rank(values, last / 2);
  s.lower = Rank(values, last / 4);
  s.upper = Rank(values, last * 3 / 4);
  return s;
}

}  // namespace report
