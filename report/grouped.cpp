#include "report/grouped.h"

#include <cmath>

namespace report {

std::string Grouped(std::uint64_t value) {
  char digits[32];  // 20 digits and 6 commas at most
  char* p = digits + sizeof digits;
  for (int n = 0; n == 0 || value > 0; ++n, value /= 10) {
    if (n > 0 && n % 3 == 0) *--p = ',';
    *--p = static_cast<char>('0' + value % 10);
  }
  return std::string(p, digits + sizeof digits);
}

std::string Grouped(std::uint64_t whole, std::uint64_t fraction, int decimals) {
  std::string s = Grouped(whole);
  if (decimals == 0) return s;
  char digits[24];  // the fraction's, at least decimals of them
  char* p = digits + sizeof digits;
  for (int n = 0; (n < decimals || fraction > 0) && p > digits + 1; ++n, fraction /= 10)
    *--p = static_cast<char>('0' + fraction % 10);
  *--p = '.';
  return s.append(p, digits + sizeof digits);
}

std::string Grouped(double value, int decimals) {
  bool negative = value < 0;
  // Scaled in the wider type, so that a value just below a half (7.005 is
  // 7.00499...) is not rounded up by the product's own rounding.
  long double scale = std::pow(10.0L, decimals);
  long double scaled = std::floor(std::fabs(static_cast<long double>(value)) * scale + 0.5L);
  if (!std::isfinite(scaled) || scaled > 1.8e19) return negative ? "-inf" : "inf";
  auto units = static_cast<std::uint64_t>(scaled);
  auto per = static_cast<std::uint64_t>(scale);
  std::string s = Grouped(units / per, units % per, decimals);
  return negative && units != 0 ? "-" + s : s;
}

std::string MsOfNs(std::uint64_t ns) {
  std::uint64_t us = ns / 1000 + (ns % 1000 >= 500 ? 1 : 0);
  return Grouped(us / 1000, us % 1000, 3);
}

}  // namespace report
