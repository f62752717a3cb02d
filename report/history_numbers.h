// The history's numbers as people read them: thousands separated by
// commas, a fixed number of decimals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace report {

// "146,642.00" for 146642 with two decimals; rounded half up.
std::string Grouped(double value, int decimals);
// A whole number, grouped: "12,820".
std::string Grouped(std::uint64_t value);
// Nanoseconds as milliseconds to three decimals, grouped: "6,410.123".
std::string MsOfNs(std::uint64_t ns);

// The median and the quartiles of some values (linear between the two
// nearest ranks, as most spreadsheets compute them).
struct Spread {
  std::size_t count = 0;
  double median = 0, lower = 0, upper = 0;  // lower and upper quartile
};
Spread SpreadOf(std::vector<double> values);

}  // namespace report
