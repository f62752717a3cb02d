// What the figure-printing programs that run interleaved series share: the
// median of a series, and the machine's load to read the figures with (the
// machine may be shared).
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The 1, 5 and 15 minute load averages, as the kernel gives them.
inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace bench
