// The history's own numbers: times as milliseconds, and the spread of a
// figure over the runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace history {

// Nanoseconds as milliseconds to three decimals, grouped: "6,410.123".
std::string MsOfNs(std::uint64_t ns);

// The median and the quartiles of some values (linear between the two
// nearest ranks, as most spreadsheets compute them).
struct Spread {
  std::size_t count = 0;
  double median = 0, lower = 0, upper = 0;  // lower and upper quartile
};
Spread SpreadOf(std::vector<double> values);

}  // namespace history
