// Figures as people read them: thousands separated by commas, a fixed
// number of decimals.
#pragma once

#include <cstdint>
#include <string>

namespace report {

// "146,642.00" for 146642 with two decimals; rounded half up.
std::string Grouped(double value, int decimals);
// A whole number, grouped: "12,820".
std::string Grouped(std::uint64_t value);
// A whole part and its decimals (fraction below 10^decimals): "6,410.123".
std::string Grouped(std::uint64_t whole, std::uint64_t fraction, int decimals);
// Nanoseconds as milliseconds to three decimals, grouped: "6,410.123".
std::string MsOfNs(std::uint64_t ns);

}  // namespace report
