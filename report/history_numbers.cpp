/*
 * Formats numbers for people and works out medians and quartiles. The decimal formatters first
 * round to a whole count of the smallest unit and only then split it, so a carry needs no special
 * case: 9.996 at two decimals is 1000 units, "10.00".
 */
#include "report/history_numbers.h"

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// fraction may have at most decimals digits, or the padding length would wrap; 5 at three decimals
// gives "005".
std::string WithDecimals(std::uint64_t whole, std::uint64_t fraction, int decimals) {
  std::string s = Grouped(whole);
  if (decimals == 0) return s;
  std::string f = std::to_string(fraction);
  return s + "." + std::string(static_cast<std::size_t>(decimals) - f.size(), '0') + f;
}

// Needs at least one value. For 10, 20, 30, 40 the lower quartile is at 0.75, which gives 17.5.
double Rank(const std::vector<double>& sorted, double at) {
  auto below = static_cast<std::size_t>(std::floor(at));
  std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

}  // namespace

std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Grouped(double value, int decimals) {
  bool negative = value < 0;
  // Scaled in the wider type, so that a value just below a half (7.005 is
  // 7.00499...) is not rounded up by the product's own rounding.
  long double scale = std::pow(10.0L, decimals);
  long double scaled = std::floor(std::fabs(static_cast<long double>(value)) * scale + 0.5L);
  // The limit lies just under 2^64, which keeps the cast below in range.
  if (!std::isfinite(scaled) || scaled > 1.8e19) return negative ? "-inf" : "inf";
  auto units = static_cast<std::uint64_t>(scaled);
  auto per = static_cast<std::uint64_t>(scale);
  std::string s = WithDecimals(units / per, units % per, decimals);
  // A small negative that rounds to zero loses its sign: "0.00", not "-0.00".
  return negative && units != 0 ? "-" + s : s;
}

std::string MsOfNs(std::uint64_t ns) {
  std::uint64_t us = ns / 1000 + (ns % 1000 >= 500 ? 1 : 0);
  return WithDecimals(us / 1000, us % 1000, 3);
}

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
