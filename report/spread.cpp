/*
 * Sorts its own copy of the values, then reads quartiles by rank.
 */
#include "report/spread.h"

#include <algorithm>

namespace report {

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return SpreadOfSorted(values);
}

}  // namespace report
