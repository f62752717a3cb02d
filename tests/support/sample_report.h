// Reports as the program writes them, for the history's tests: one whole
// run in-process into a fresh report file, its fields typed into the form,
// its clocks fixed (the processor loop 2,500 ms, the disk tests 60,000 ms),
// each worker's clock moving `step` on every file call it makes, so that a
// phase takes step x (its calls); chosen calls fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fault_backend.h"

namespace vtest {

// Enter for drive C, then each field typed and ended with Enter.
std::vector<std::uint16_t> FormKeys(const std::vector<std::string>& fields);

// The report the run wrote.
std::string WrittenReport(const std::vector<std::string>& fields, std::uint32_t step,
                          std::vector<Fault> faults = {});

// The first k lines of a text: a report cut there.
std::string Head(const std::string& text, int k);

}  // namespace vtest
