// CSV read back strictly, as RFC 4180 has it: records end in CR LF, a
// field with a comma, quote or line end is quoted, a quote inside one is
// doubled. Anything else fails the test that reads it.
#pragma once

#include <string>
#include <vector>

namespace vtest {

std::vector<std::vector<std::string>> ParseCsv(const std::string& s);

}  // namespace vtest
