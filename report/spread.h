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

}  // namespace report
